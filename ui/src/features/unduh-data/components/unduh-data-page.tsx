import { CircleCheckIcon, DownloadIcon, Loader2Icon, TriangleAlertIcon, UploadIcon } from "lucide-react";
import { useRef, useState } from "react";
import { format, startOfMonth } from "date-fns";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { InfoPopover, OfflineNotice } from "@/components/ui/composites";
import { Label } from "@/components/ui/label";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { DateField } from "@/components/ui/date-field";
import { getErrorMessage } from "@/lib/errors";
import { formatDate } from "@/lib/format";
import { useNetworkStatus } from "@/lib/network-status";
import { toast } from "@/lib/toast";
import {
  type BerkasBaris,
  type HasilUnduh,
  useBerkasDaftarQuery,
  useBerkasRingkasanQuery,
  useBuktiFilesQuery,
  useLampirkanBerkasMutation,
  useUnduhBuktiProgress,
  useUnduhBuktiZipMutation,
} from "../api/unduh-data";
import { KATEGORI_BUKTI, kategoriLabel, missingOnServer, periodeValid, pesanBlokir, progressText, quickRanges, reasonChips } from "../lib/unduh";

const HELP = [
  {
    label: "Apa ini",
    body: "Ambil semua berkas yang pernah di-upload — foto reflas, bukti bayar, file BA — dalam satu file ZIP. Untuk arsip, kirim ke kantor pajak, atau backup.",
  },
  {
    label: "Isi",
    body: "Pilih periode dan centang jenis berkasnya. Sistem menghitung dulu ada berapa berkas, baru diunduh setelah Anda menekan Unduh ZIP.",
  },
  {
    label: "Tips",
    body: "Ambil per bulan supaya cepat dan filenya tidak kebesaran. Di dalam ZIP berkas sudah dipisah per folder dan namanya memuat tanggal, jadi gampang dicari.",
  },
];

const grouped = (n: number) => n.toLocaleString("id-ID");

function BerkasGagalCard({ hasil }: { hasil: HasilUnduh }) {
  const [all, setAll] = useState(false);
  const daftar = hasil.daftarGagal;
  const total = hasil.berhasil + hasil.gagal;
  const missing = missingOnServer(daftar);
  const shown = all ? daftar : daftar.slice(0, 15);
  return (
    <Card data-testid="berkas-gagal">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <TriangleAlertIcon className="size-4 text-amber-600" />
          Berkas gagal diunduh
          <Badge variant="secondary">
            {daftar.length} dari {total}
          </Badge>
        </CardTitle>
        <CardDescription>
          ZIP tetap tersimpan berisi berkas yang berhasil. Daftar ini juga ikut tersimpan di dalam ZIP sebagai <span className="font-medium">_BERKAS-GAGAL.csv</span>{" "}
          (bisa dibuka di Excel).
        </CardDescription>
      </CardHeader>
      <CardContent className="space-y-3">
        <div className="flex flex-wrap gap-2" data-testid="reason-chips">
          {reasonChips(daftar).map((c) => (
            <Badge key={c.alasan} variant="outline" className="gap-1">
              {c.alasan}
              <span className="font-semibold">{c.count}</span>
            </Badge>
          ))}
        </div>
        {missing > 0 && (
          <p className="rounded-md bg-amber-50 px-3 py-2 text-sm text-amber-900">
            <span className="font-medium">{missing} berkas</span> tercatat di data tapi filenya tidak ada di server — kemungkinan besar belum pernah
            ter-upload atau terhapus. Kalau Anda masih punya foto/filenya, buka record terkait lalu upload ulang.
          </p>
        )}
        <Table>
          <TableHeader>
            <TableRow>
              <TableHead>Jenis</TableHead>
              <TableHead>Nama berkas</TableHead>
              <TableHead>Alasan gagal</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {shown.map((f, i) => (
              <TableRow key={`${f.path}-${i}`}>
                <TableCell>
                  <Badge variant="secondary">{kategoriLabel(f.kategori)}</Badge>
                </TableCell>
                <TableCell className="break-all">{f.nama}</TableCell>
                <TableCell>{f.alasan}</TableCell>
              </TableRow>
            ))}
          </TableBody>
        </Table>
        {daftar.length > 15 && (
          <Button variant="outline" size="sm" onClick={() => setAll((v) => !v)}>
            {all ? "Tampilkan lebih sedikit" : `Tampilkan semua ${daftar.length} berkas`}
          </Button>
        )}
      </CardContent>
    </Card>
  );
}

function BerkasPerluUploadCard({ tanggalFrom, tanggalTo, aktif }: { tanggalFrom: string; tanggalTo: string; aktif: boolean }) {
  const [jenis, setJenis] = useState<string | null>(null);
  const [uploading, setUploading] = useState<string | null>(null);
  const target = useRef<BerkasBaris | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  const ringkasan = useBerkasRingkasanQuery({ tanggalFrom, tanggalTo }, aktif);
  const daftar = useBerkasDaftarQuery({ jenis, tanggalFrom, tanggalTo }, aktif);
  const lampirkan = useLampirkanBerkasMutation();
  const items = (ringkasan.data?.items ?? []).filter((i) => i.kosong + i.hilang > 0);

  const picked = (file: File | undefined) => {
    const baris = target.current;
    if (picker.current) picker.current.value = "";
    if (!file || !baris) return;
    setUploading(baris.id);
    lampirkan.mutate(
      { baris, file },
      {
        onSuccess: () => toast.success("Berkas ter-upload & terlampir"),
        onError: (e) => toast.error(getErrorMessage(e)),
        onSettled: () => setUploading(null),
      },
    );
  };

  return (
    <Card data-testid="berkas-perlu-upload">
      <CardHeader>
        <CardTitle>Berkas yang perlu di-upload</CardTitle>
        <CardDescription>
          Record yang berkasnya belum pernah diisi, atau yang datanya tercatat tapi filenya sudah tidak ada di server. Upload langsung dari sini — tidak perlu
          mencari satu per satu di menu Reflas / Nota / Berita Acara.
        </CardDescription>
      </CardHeader>
      <CardContent className="space-y-3">
        <input
          ref={picker}
          type="file"
          className="hidden"
          data-testid="lampirkan-picker"
          accept="image/*,.pdf,.xlsx,.xls,.xlsm"
          onChange={(e) => picked(e.target.files?.[0])}
        />
        {!aktif ? null : ringkasan.isLoading ? (
          <Skeleton className="h-16 w-full" />
        ) : ringkasan.isError ? (
          <p className="text-sm text-destructive">Gagal memuat. Pastikan koneksi aktif lalu coba lagi.</p>
        ) : items.length === 0 ? (
          <p className="flex items-center gap-2 text-sm text-emerald-700">
            <CircleCheckIcon className="size-4" />
            Semua berkas pada periode ini sudah lengkap.
          </p>
        ) : (
          <>
            <div className="flex flex-wrap gap-2">
              {items.map((i) => (
                <Button
                  key={i.jenis}
                  variant={jenis === i.jenis ? "default" : "outline"}
                  className="h-auto flex-col items-start py-2"
                  data-testid={`jenis-${i.jenis}`}
                  onClick={() => setJenis((j) => (j === i.jenis ? null : i.jenis))}
                >
                  <span className="flex items-center gap-2">
                    {i.label}
                    <Badge variant="secondary">{i.kosong + i.hilang}</Badge>
                  </span>
                  <span className="text-xs font-normal">
                    {i.hilang > 0 && <span className="text-amber-600">{i.hilang} file hilang</span>}
                    {i.hilang > 0 && i.kosong > 0 && " · "}
                    {i.kosong > 0 && `${i.kosong} belum ada`}
                  </span>
                </Button>
              ))}
            </div>
            {jenis === null ? (
              <p className="text-sm text-muted-foreground">Pilih salah satu jenis berkas di atas untuk melihat daftarnya.</p>
            ) : daftar.isLoading ? (
              <Skeleton className="h-24 w-full" />
            ) : daftar.data ? (
              (daftar.data.items ?? []).length === 0 ? (
                <p className="text-sm text-muted-foreground">Jenis ini sudah lengkap semua.</p>
              ) : (
                <>
                  <p className="text-sm text-muted-foreground">
                    Menampilkan {(daftar.data.items ?? []).length} dari {daftar.data.total ?? 0} record.
                    {(daftar.data.total ?? 0) > (daftar.data.items ?? []).length && " Persempit periode untuk melihat sisanya."}
                  </p>
                  <Table data-testid="berkas-daftar">
                    <TableHeader>
                      <TableRow>
                        <TableHead>Tanggal</TableHead>
                        <TableHead>Record</TableHead>
                        <TableHead>Status</TableHead>
                        <TableHead>Aksi</TableHead>
                      </TableRow>
                    </TableHeader>
                    <TableBody>
                      {(daftar.data.items ?? []).map((b) => (
                        <TableRow key={b.id}>
                          <TableCell>{b.tanggal}</TableCell>
                          <TableCell>{b.label}</TableCell>
                          <TableCell>
                            {b.status === "HILANG" ? (
                              <Badge className="bg-amber-100 text-amber-800">File hilang</Badge>
                            ) : (
                              <Badge variant="secondary">Belum ada</Badge>
                            )}
                          </TableCell>
                          <TableCell>
                            <Button
                              size="sm"
                              variant="outline"
                              disabled={lampirkan.isPending}
                              onClick={() => {
                                target.current = b;
                                picker.current?.click();
                              }}
                            >
                              {uploading === b.id ? <Loader2Icon className="animate-spin" /> : <UploadIcon />}
                              {uploading === b.id ? "Mengunggah..." : "Upload"}
                            </Button>
                          </TableCell>
                        </TableRow>
                      ))}
                    </TableBody>
                  </Table>
                </>
              )
            ) : null}
          </>
        )}
      </CardContent>
    </Card>
  );
}

export function UnduhDataPage() {
  const { isOnline } = useNetworkStatus();
  const [tanggalFrom, setFrom] = useState(() => format(startOfMonth(new Date()), "yyyy-MM-dd"));
  const [tanggalTo, setTo] = useState(() => format(new Date(), "yyyy-MM-dd"));
  const [kategori, setKategori] = useState<string[]>(() => KATEGORI_BUKTI.map((k) => k.id));
  const [hasil, setHasil] = useState<HasilUnduh | null>(null);
  const unduh = useUnduhBuktiZipMutation();
  const running = unduh.isPending;
  const progress = useUnduhBuktiProgress(running);
  const valid = periodeValid(tanggalFrom, tanggalTo);
  const list = useBuktiFilesQuery({ tanggalFrom, tanggalTo, kategori }, isOnline && valid && !running && kategori.length > 0);
  const blokir = pesanBlokir({ isOnline, kategori, from: tanggalFrom, to: tanggalTo, listFailed: list.isError && !list.data });
  const files = list.data?.files ?? [];
  const per = list.data?.totalPerKategori ?? {};
  const bar = progressText(progress);

  const start = () => {
    setHasil(null);
    unduh.mutate(
      { files, namaFile: `Bukti-${tanggalFrom}-sd-${tanggalTo}.zip` },
      {
        onSuccess: (r) => {
          if (!r) return;
          setHasil(r);
          if (r.gagal > 0) toast.warning(`ZIP tersimpan — ${r.berhasil} berhasil, ${r.gagal} gagal. Lihat daftarnya di bawah.`);
          else toast.success(`ZIP tersimpan — ${r.berhasil} berkas.`);
        },
        onError: (e) => toast.error(getErrorMessage(e)),
      },
    );
  };
  const toggle = (id: string, on: boolean) => setKategori((k) => (on ? [...k.filter((x) => x !== id), id] : k.filter((x) => x !== id)));
  const periodLabel = (d: string) => (d ? formatDate(d, "dd MMM yyyy") : "-");

  return (
    <div className="space-y-4 p-6">
      <div>
        <div className="flex items-center gap-1">
          <h1 className="text-2xl font-bold tracking-tight">Unduh Data</h1>
          <InfoPopover title="Tentang Unduh Data" sections={HELP} align="start" />
        </div>
        <p className="text-sm text-muted-foreground">
          {periodLabel(tanggalFrom)} — {periodLabel(tanggalTo)}
        </p>
      </div>
      <OfflineNotice message="Unduh Data perlu koneksi online — berkas diambil langsung dari server." isOnline={isOnline} />

      <Card>
        <CardHeader>
          <CardTitle>Pilih periode &amp; jenis berkas</CardTitle>
          <CardDescription>Hanya berkas yang di-upload dalam rentang tanggal ini yang ikut diunduh.</CardDescription>
        </CardHeader>
        <CardContent className="space-y-4">
          <div className="flex flex-wrap items-end gap-3">
            <div className="space-y-1">
              <Label htmlFor="unduh-dari">Tanggal dari</Label>
              <DateField id="unduh-dari" value={tanggalFrom} disabled={running} onChange={setFrom} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="unduh-sampai">Tanggal sampai</Label>
              <DateField id="unduh-sampai" value={tanggalTo} disabled={running} onChange={setTo} />
            </div>
            <div className="flex flex-wrap items-center gap-2">
              <span className="text-sm text-muted-foreground">Cepat:</span>
              {quickRanges().map((r) => (
                <Button
                  key={r.label}
                  variant="outline"
                  size="sm"
                  disabled={running}
                  onClick={() => {
                    setFrom(r.from);
                    setTo(r.to);
                  }}
                >
                  {r.label}
                </Button>
              ))}
            </div>
          </div>
          <div className="space-y-2">
            <div className="text-sm font-medium">Jenis berkas</div>
            <div className="grid gap-2 md:grid-cols-2">
              {KATEGORI_BUKTI.map((k) => (
                <label key={k.id} className="flex items-start gap-2 rounded-md border p-2 text-sm">
                  <Checkbox
                    checked={kategori.includes(k.id)}
                    disabled={running}
                    aria-label={k.label}
                    onCheckedChange={(v) => toggle(k.id, v === true)}
                  />
                  <span>
                    <span className="block font-medium">{k.label}</span>
                    <span className="text-xs text-muted-foreground">{k.deskripsi}</span>
                  </span>
                </label>
              ))}
            </div>
          </div>
        </CardContent>
      </Card>

      {blokir ? (
        <Card className="border-dashed py-6" data-testid="ringkasan-unduh">
          <CardContent className="text-sm text-muted-foreground" data-testid="pesan-blokir">
            {blokir}
          </CardContent>
        </Card>
      ) : list.isFetching && !running && !list.data ? (
        <Card className="py-6" data-testid="ringkasan-unduh">
          <CardContent className="flex items-center gap-2 text-sm">
            <Loader2Icon className="size-4 animate-spin" />
            Menghitung berkas...
          </CardContent>
        </Card>
      ) : files.length === 0 ? (
        <Card className="border-dashed py-6" data-testid="ringkasan-unduh">
          <CardContent className="text-sm text-muted-foreground">Tidak ada berkas pada periode &amp; jenis yang dipilih.</CardContent>
        </Card>
      ) : (
        <Card data-testid="ringkasan-unduh">
          <CardContent className="space-y-3">
            <div className="flex flex-wrap items-center justify-between gap-3">
              <div>
                <div className="text-sm text-muted-foreground">Siap diunduh</div>
                <div className="text-2xl font-bold tabular-nums" data-testid="jumlah-berkas">
                  {grouped(files.length)} <span className="text-base font-normal">berkas</span>
                </div>
              </div>
              <Button onClick={start} disabled={running}>
                {running ? <Loader2Icon className="animate-spin" /> : <DownloadIcon />}
                {running ? "Mengunduh..." : "Unduh ZIP"}
              </Button>
            </div>
            <div className="flex flex-wrap gap-2">
              {KATEGORI_BUKTI.filter((k) => (per[k.id] ?? 0) !== 0).map((k) => (
                <Badge key={k.id} variant="secondary">
                  {k.label}: {grouped(per[k.id] ?? 0)}
                </Badge>
              ))}
            </div>
            {running && (
              <div className="space-y-1" data-testid="progress">
                <div className="h-2 overflow-hidden rounded bg-muted">
                  <div className="h-full bg-primary transition-all" style={{ width: `${bar.percent}%` }} />
                </div>
                <div className="text-xs text-muted-foreground">{bar.text}</div>
              </div>
            )}
          </CardContent>
        </Card>
      )}

      {hasil && hasil.gagal > 0 && <BerkasGagalCard hasil={hasil} />}

      <BerkasPerluUploadCard tanggalFrom={tanggalFrom} tanggalTo={tanggalTo} aktif={isOnline && valid} />
    </div>
  );
}
