import { zodResolver } from "@hookform/resolvers/zod";
import { useForm, type DefaultValues, type FieldErrors, type FieldValues, type Resolver, type UseFormProps } from "react-hook-form";
import type { z } from "zod";
import { toast } from "@/lib/toast";

type Options<In extends FieldValues, Out extends FieldValues> = Omit<UseFormProps<In, unknown, Out>, "resolver" | "defaultValues"> & {
  defaultValues: DefaultValues<In>;
};

/**
 * Every form of the program: its values checked by a zod schema kept beside it, the schema's
 * messages shown at the fields. What the form hands to its submit is the schema's output.
 */
export function useZodForm<S extends z.ZodType<FieldValues, FieldValues>>(schema: S, options: Options<z.input<S>, z.output<S>>) {
  // The resolver's own typing cannot relate a generic schema to its input and output types.
  const resolver = zodResolver(schema as never) as unknown as Resolver<z.input<S>, unknown, z.output<S>>;
  return useForm<z.input<S>, unknown, z.output<S>>({ ...options, resolver });
}

/**
 * For the forms whose messages change only when the user presses save again, and which leave
 * the focus where it was.
 */
export const CHECKED_ON_SUBMIT = { reValidateMode: "onSubmit", shouldFocusError: false } as const;

/** The first of a form's messages, in the order of its schema's fields (nested fields included). */
export function firstMessage(errors: FieldErrors): string | undefined {
  for (const error of Object.values(errors)) {
    if (!error || typeof error !== "object") continue;
    // A field's own error has a type; anything else holds the errors of nested fields.
    if (typeof error.type === "string") {
      if (typeof error.message === "string" && error.message !== "") return error.message;
      continue;
    }
    const inner = firstMessage(error as FieldErrors);
    if (inner) return inner;
  }
  return undefined;
}

/** For the dialogs that tell a wrong value in a toast rather than below its field. */
export const toastFirstMessage = (errors: FieldErrors) => {
  const message = firstMessage(errors);
  if (message) toast.error(message);
};
