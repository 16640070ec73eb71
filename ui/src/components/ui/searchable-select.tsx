import { CheckIcon, ChevronsUpDownIcon } from "lucide-react";
import { useState } from "react";
import { cn } from "@/lib/utils";
import { Button } from "./button";
import { Command, CommandEmpty, CommandGroup, CommandInput, CommandItem, CommandList } from "./command";
import { Label } from "./label";
import { Popover, PopoverContent, PopoverTrigger } from "./popover";

export interface SearchableSelectProps<T> {
  label?: string;
  items: (T | null | undefined)[];
  value: string | null | undefined;
  onSelect: (key: string | undefined) => void;
  placeholder?: string;
  searchPlaceholder?: string;
  emptyMessage?: string;
  allLabel?: string;
  itemKey: (item: T) => string;
  itemLabel: (item: T) => string;
  itemSearchValue?: (item: T) => string;
  className?: string;
  triggerClassName?: string;
  disabled?: boolean;
}

export function SearchableSelect<T>({
  label,
  items,
  value,
  onSelect,
  placeholder = "Pilih...",
  searchPlaceholder = "Cari...",
  emptyMessage = "Tidak ditemukan.",
  allLabel,
  itemKey,
  itemLabel,
  itemSearchValue,
  className,
  triggerClassName,
  disabled = false,
}: SearchableSelectProps<T>) {
  const [open, setOpen] = useState(false);
  const present = items.filter((i): i is T => i !== null && i !== undefined);
  const chosen = present.find((i) => itemKey(i) === value);
  const shown = chosen ? itemLabel(chosen) : (allLabel ?? placeholder);
  const choose = (key: string | undefined) => {
    onSelect(key);
    setOpen(false);
  };
  return (
    <div className={cn("flex flex-col gap-2", className)}>
      {label && <Label>{label}</Label>}
      <Popover open={open} onOpenChange={setOpen}>
        <PopoverTrigger asChild>
          <Button variant="outline" role="combobox" aria-expanded={open} disabled={disabled} className={cn("w-full justify-between font-normal", triggerClassName)}>
            <span className={cn("truncate", !chosen && "text-muted-foreground")}>{shown}</span>
            <ChevronsUpDownIcon className="opacity-50" />
          </Button>
        </PopoverTrigger>
        <PopoverContent className="w-(--radix-popover-trigger-width) p-0" align="start">
          <Command>
            <CommandInput placeholder={searchPlaceholder} />
            <CommandList>
              <CommandEmpty>{emptyMessage}</CommandEmpty>
              <CommandGroup>
                {allLabel && (
                  <CommandItem value={`__all__ ${allLabel}`} onSelect={() => choose(undefined)}>
                    <CheckIcon className={cn(value ? "opacity-0" : "opacity-100")} />
                    {allLabel}
                  </CommandItem>
                )}
                {present.map((item) => {
                  const key = itemKey(item);
                  return (
                    <CommandItem key={key} value={`${key} ${(itemSearchValue ?? itemLabel)(item)}`} onSelect={() => choose(key)}>
                      <CheckIcon className={cn(key === value ? "opacity-100" : "opacity-0")} />
                      {itemLabel(item)}
                    </CommandItem>
                  );
                })}
              </CommandGroup>
            </CommandList>
          </Command>
        </PopoverContent>
      </Popover>
    </div>
  );
}
