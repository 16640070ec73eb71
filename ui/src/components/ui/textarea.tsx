import type * as React from "react";
import { cn } from "@/lib/utils";
import { fieldClasses } from "./input";

export function Textarea({ className, ...props }: React.ComponentProps<"textarea">) {
  return (
    <textarea
      data-slot="textarea"
      className={cn(
        fieldClasses,
        "field-sizing-content flex min-h-16 w-full rounded-md border bg-transparent px-3 py-2 text-base shadow-xs md:text-sm dark:bg-input/30",
        className,
      )}
      {...props}
    />
  );
}
