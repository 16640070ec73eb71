import type { Nota } from "../../api/types";

export interface NotaPrintPreviewDialogProps {
  nota: Nota;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

export function NotaPrintPreviewDialog(props: NotaPrintPreviewDialogProps) {
  void props;
  return null;
}
