import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Skeleton } from "@/components/ui/small";
import { closeWindow } from "@/shell";
import { reflasKeys, reflasService } from "@/entities/reflas/api";
import { ReflasEditForm } from "./reflas-edit-form";

const close = () => void closeWindow().catch(() => {});

export function ReflasEditPage({ reflasId }: { reflasId?: string }) {
  const client = useQueryClient();
  const q = useQuery({ queryKey: reflasKeys.one(reflasId ?? ""), queryFn: () => reflasService.getReflasById(reflasId ?? ""), enabled: !!reflasId, retry: false });
  let body;
  if (!reflasId) body = <p className="text-muted-foreground">ID reflas tidak ditemukan.</p>;
  else if (q.isLoading)
    body = (
      <div className="space-y-3">
        <Skeleton className="h-24 w-full" />
        <Skeleton className="h-48 w-full" />
      </div>
    );
  else if (!q.data) body = <p className="text-muted-foreground">Reflas tidak ditemukan.</p>;
  else
    body = (
      <ReflasEditForm
        key={q.data.id}
        reflas={q.data}
        onCancel={close}
        onSaved={() => {
          void client.invalidateQueries({ queryKey: reflasKeys.all });
          setTimeout(close, 120);
        }}
      />
    );
  return (
    <div className="mx-auto max-w-3xl p-4" data-testid="reflas-edit-page">
      <Card>
        <CardHeader>
          <CardTitle>Edit Reflas</CardTitle>
          <CardDescription>Ubah data reflas untuk keperluan rekonsiliasi BA atau perbaikan typo.</CardDescription>
        </CardHeader>
        <CardContent>{body}</CardContent>
      </Card>
    </div>
  );
}
