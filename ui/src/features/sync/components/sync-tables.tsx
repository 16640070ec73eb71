import { AlertCircleIcon, CheckCircle2Icon, ClockIcon, RefreshCwIcon, XCircleIcon } from "lucide-react";
import { Badge } from "@/components/ui/badge";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { formatDate } from "@/lib/format";
import {
  conflictReason,
  entityText,
  operationBadge,
  operationLabel,
  readConflict,
  retryText,
  shortRecordId,
  statusBadge,
  tableLabel,
  type StatusTone,
  type SyncOperation,
} from "../lib/labels";

const ORANGE = "bg-orange-500 text-white dark:bg-orange-600";

export function SyncStatusBadge({ status, badge }: { status: string; badge?: { tone: StatusTone; text: string } }) {
  const { tone, text } = badge ?? statusBadge(status);
  switch (tone) {
    case "synced":
      return (
        <Badge className="bg-green-600 text-white">
          <CheckCircle2Icon />
          {text}
        </Badge>
      );
    case "pending":
      return (
        <Badge variant="secondary">
          <ClockIcon />
          {text}
        </Badge>
      );
    case "syncing":
      return (
        <Badge className="bg-blue-600 text-white">
          <RefreshCwIcon className="animate-spin" />
          {text}
        </Badge>
      );
    case "failed":
      return (
        <Badge variant="destructive">
          <XCircleIcon />
          {text}
        </Badge>
      );
    case "conflict":
      return (
        <Badge variant="destructive" className={ORANGE}>
          <AlertCircleIcon />
          {text}
        </Badge>
      );
    default:
      return <Badge variant="secondary">{text}</Badge>;
  }
}

export function ConflictTable({ items }: { items: unknown[] }) {
  const rows = items.map(readConflict);
  return (
    <Table data-testid="conflict-table">
      <TableHeader>
        <TableRow>
          <TableHead>Tabel</TableHead>
          <TableHead>Record ID</TableHead>
          <TableHead>Jenis Konflik</TableHead>
          <TableHead>Alasan</TableHead>
          <TableHead>Waktu</TableHead>
        </TableRow>
      </TableHeader>
      <TableBody>
        {rows.map((c) => (
          <TableRow key={c.id}>
            <TableCell>{tableLabel(c.tableName)}</TableCell>
            <TableCell className="font-mono text-xs">{shortRecordId(c.recordId)}</TableCell>
            <TableCell>
              <Badge variant="destructive" className={ORANGE}>
                Konflik
              </Badge>
            </TableCell>
            <TableCell className="text-red-600">{conflictReason(c.conflictType)}</TableCell>
            <TableCell>{c.localUpdated ? formatDate(c.localUpdated) : "N/A"}</TableCell>
          </TableRow>
        ))}
      </TableBody>
    </Table>
  );
}

export function OperationsTable({ operations }: { operations: SyncOperation[] }) {
  const withError = operations.some((o) => o.error !== "");
  return (
    <Table data-testid="operations-table">
      <TableHeader>
        <TableRow>
          <TableHead>Entity</TableHead>
          <TableHead>Operasi</TableHead>
          <TableHead>Status</TableHead>
          <TableHead>Waktu</TableHead>
          <TableHead>Retry</TableHead>
          {withError && <TableHead>Error</TableHead>}
        </TableRow>
      </TableHeader>
      <TableBody>
        {operations.map((o) => (
          <TableRow key={o.id}>
            <TableCell>{entityText(o.entityType, o.entityId)}</TableCell>
            <TableCell>{operationLabel(o.operation)}</TableCell>
            <TableCell>
              <SyncStatusBadge status={o.status} badge={operationBadge(o)} />
            </TableCell>
            <TableCell>{formatDate(o.createdAt)}</TableCell>
            <TableCell>{o.retryCount > 0 && <Badge variant="outline">{retryText(o.retryCount)}</Badge>}</TableCell>
            {withError && (
              <TableCell className="max-w-[320px] truncate text-red-600" title={o.error}>
                {o.error}
              </TableCell>
            )}
          </TableRow>
        ))}
      </TableBody>
    </Table>
  );
}
