import { useQuery } from "@tanstack/react-query";
import { invokePending, isCommandMissing } from "@/shell";

// The e-Faktur for several BA belongs to the tax subsystem. Asked with no arguments, the
// dispatcher refuses the missing keys before anything runs when the command exists, and answers
// "Command … not found" while it does not: the button is shown only in the first case.
export async function isEfakturAvailable(): Promise<boolean> {
  try {
    await invokePending("create_efaktur_for_multiple_ba", {});
    return true;
  } catch (error) {
    return !isCommandMissing(error);
  }
}

export function useEfakturAvailable(): boolean {
  const q = useQuery({ queryKey: ["commands", "create_efaktur_for_multiple_ba"], queryFn: isEfakturAvailable, staleTime: Infinity, retry: false });
  return q.data === true;
}
