import { useId, type ReactNode } from "react";
import { useController, type Control, type ControllerRenderProps, type FieldPath, type FieldValues } from "react-hook-form";
import { Field } from "./field";

/** What a control needs from its form field: value, change, blur, ref, its id and whether it is wrong. */
export type FieldControl<T extends FieldValues, N extends FieldPath<T>> = ControllerRenderProps<T, N> & { id: string; "aria-invalid": boolean };

/** A `Field` bound to one value of a `useZodForm` form; the schema's message shows below it. */
export function ControlledField<T extends FieldValues, N extends FieldPath<T>>({
  control,
  name,
  label,
  required,
  id,
  help,
  children,
}: {
  control: Control<T, unknown, FieldValues>;
  name: N;
  label: ReactNode;
  required?: boolean;
  id?: string;
  help?: ReactNode;
  children: (field: FieldControl<T, N>) => ReactNode;
}) {
  const made = useId();
  const { field, fieldState } = useController({ control, name });
  const error = fieldState.error?.message;
  const controlId = id ?? made;
  return (
    <Field label={label} required={required} htmlFor={controlId} help={help} error={error}>
      {children({ ...field, id: controlId, "aria-invalid": error !== undefined })}
    </Field>
  );
}
