import { CalendarIcon } from "lucide-react";
import { useState } from "react";
import { formatDate } from "@/lib/format";
import { cn } from "@/lib/utils";
import { Button } from "./button";
import { Calendar } from "./calendar";
import { Popover, PopoverContent, PopoverTrigger } from "./popover";

/** A date field: a button showing the date that opens a calendar. */
export function DatePicker({
  value,
  onChange,
  placeholder = "Pilih tanggal",
  pattern = "dd MMM yyyy",
  disabled,
  className,
  id,
}: {
  value: Date | undefined;
  onChange: (date: Date | undefined) => void;
  placeholder?: string;
  pattern?: string;
  disabled?: boolean;
  className?: string;
  id?: string;
}) {
  const [open, setOpen] = useState(false);
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button id={id} variant="outline" disabled={disabled} className={cn("w-full justify-start font-normal", !value && "text-muted-foreground", className)}>
          <CalendarIcon />
          {value ? formatDate(value, pattern) : placeholder}
        </Button>
      </PopoverTrigger>
      <PopoverContent className="w-auto p-0" align="start">
        <Calendar
          mode="single"
          selected={value}
          defaultMonth={value}
          onSelect={(d) => {
            onChange(d);
            setOpen(false);
          }}
        />
      </PopoverContent>
    </Popover>
  );
}
