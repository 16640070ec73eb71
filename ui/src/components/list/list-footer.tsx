import { Button } from "@/components/ui/button";
import type { PageMeta } from "@/lib/paging";

export function ListFooter({ meta, onPageChange, hasActions }: { meta: PageMeta; onPageChange: (page: number) => void; hasActions: boolean }) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-2 border-t px-2 py-3" data-testid="list-footer">
      <p className="text-sm text-muted-foreground">
        Menampilkan {meta.page} dari {meta.totalPages} halaman (Total: {meta.total} data)
        {hasActions && <span className="hidden md:inline"> · Klik kanan pada baris untuk aksi</span>}
      </p>
      <div className="flex gap-2">
        <Button variant="outline" size="sm" disabled={meta.page <= 1} onClick={() => onPageChange(meta.page - 1)}>
          Sebelumnya
        </Button>
        <Button variant="outline" size="sm" disabled={meta.page >= meta.totalPages} onClick={() => onPageChange(meta.page + 1)}>
          Selanjutnya
        </Button>
      </div>
    </div>
  );
}
