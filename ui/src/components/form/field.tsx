import type * as React from "react";
import { Label } from "@/components/ui/label";

/** Label, control, help line and the field's message. */
export function Field({
  label,
  required,
  htmlFor,
  help,
  error,
  children,
}: {
  label: string;
  required?: boolean;
  htmlFor?: string;
  help?: string;
  error?: string;
  children: React.ReactNode;
}) {
  return (
    <div className="grid gap-1.5">
      <Label htmlFor={htmlFor}>
        {label}
        {required && <span className="text-red-500">*</span>}
      </Label>
      {children}
      {help && <p className="text-xs text-muted-foreground">{help}</p>}
      {error && (
        <p className="text-sm text-destructive" data-testid={htmlFor ? `${htmlFor}-error` : undefined}>
          {error}
        </p>
      )}
    </div>
  );
}
