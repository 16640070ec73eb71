import { id } from "date-fns/locale";
import { ChevronLeftIcon, ChevronRightIcon } from "lucide-react";
import type * as React from "react";
import { DayPicker, getDefaultClassNames } from "react-day-picker";
import { cn } from "@/lib/utils";
import { buttonVariants, type ButtonProps } from "./button";

/** A month grid in Indonesian, weeks from Monday. */
export function Calendar({
  className,
  classNames,
  showOutsideDays = true,
  captionLayout = "label",
  buttonVariant = "ghost",
  ...props
}: React.ComponentProps<typeof DayPicker> & { buttonVariant?: ButtonProps["variant"] }) {
  const d = getDefaultClassNames();
  return (
    <DayPicker
      data-slot="calendar"
      locale={id}
      showOutsideDays={showOutsideDays}
      captionLayout={captionLayout}
      className={cn("bg-background p-3 [--cell-size:--spacing(8)]", className)}
      formatters={{ formatMonthDropdown: (date) => date.toLocaleString("id-ID", { month: "short" }) }}
      classNames={{
        root: cn("w-fit", d.root),
        months: cn("relative flex flex-col gap-4 md:flex-row", d.months),
        month: cn("flex w-full flex-col gap-4", d.month),
        nav: cn("absolute inset-x-0 top-0 flex w-full items-center justify-between gap-1", d.nav),
        button_previous: cn(buttonVariants({ variant: buttonVariant }), "size-(--cell-size) p-0 select-none aria-disabled:opacity-50", d.button_previous),
        button_next: cn(buttonVariants({ variant: buttonVariant }), "size-(--cell-size) p-0 select-none aria-disabled:opacity-50", d.button_next),
        month_caption: cn("flex h-(--cell-size) w-full items-center justify-center px-(--cell-size)", d.month_caption),
        caption_label: cn("select-none text-sm font-medium", d.caption_label),
        weekdays: cn("flex", d.weekdays),
        weekday: cn("flex-1 select-none rounded-md text-[0.8rem] font-normal text-muted-foreground", d.weekday),
        week: cn("mt-2 flex w-full", d.week),
        day: cn("relative aspect-square h-full w-full select-none p-0 text-center", d.day),
        day_button: cn(
          buttonVariants({ variant: "ghost" }),
          "size-(--cell-size) p-0 font-normal aria-selected:bg-primary aria-selected:text-primary-foreground",
        ),
        today: cn("rounded-md bg-accent text-accent-foreground", d.today),
        outside: cn("text-muted-foreground aria-selected:text-muted-foreground", d.outside),
        disabled: cn("text-muted-foreground opacity-50", d.disabled),
        hidden: cn("invisible", d.hidden),
        ...classNames,
      }}
      components={{
        Chevron: ({ orientation, className: c }) =>
          orientation === "left" ? <ChevronLeftIcon className={cn("size-4", c)} /> : <ChevronRightIcon className={cn("size-4", c)} />,
      }}
      {...props}
    />
  );
}
