import type { Nota } from "../../api/types";

export interface PembayaranDialogProps {
  nota: Nota;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSuccess?: (result: { newStatus?: string }) => void;
  /** Laid out as the page of the verification window instead of a modal. */
  standalone?: boolean;
}

export function PembayaranDialog(props: PembayaranDialogProps) {
  void props;
  return null;
}
