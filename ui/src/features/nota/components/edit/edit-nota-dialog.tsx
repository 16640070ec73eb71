import type { Nota } from "../../api/types";

export interface EditNotaDialogProps {
  nota: Nota;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSuccess?: () => void;
}

export function EditNotaDialog(props: EditNotaDialogProps) {
  void props;
  return null;
}
