import type * as React from "react";
import { Label } from "@/components/ui/label";

/** Label, control, help line and the field's message; a field with a message is marked wrong. */
export function Field({
  label,
  required,
  htmlFor,
  help,
  error,
  children,
}: {
  label: React.ReactNode;
  required?: boolean;
  htmlFor?: string;
  help?: React.ReactNode;
  error?: string;
  children: React.ReactNode;
}) {
  return (
    <div className="grid gap-1.5">
      <Label htmlFor={htmlFor} data-error={error ? true : undefined} className="data-[error=true]:text-destructive">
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
