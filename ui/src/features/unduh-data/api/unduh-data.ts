import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { uploadImageFile } from "@/entities/upload/api";
import { dialog, invoke, listen } from "@/shell";
import type { CommandResults } from "@/shell/commands.gen";
import { UPLOAD_KIND } from "../lib/unduh";
import { refreshAfterWrite } from "@/lib/write-refresh";

// The evidence files of a period and the records whose file is missing, all read from the
// server; the ZIP is written by the back end where the user chose.

export interface BuktiFile {
  kategori: string;
  folder: string;
  nama: string;
  path: string;
}

export interface BuktiList {
  files?: BuktiFile[];
  totalPerKategori?: Record<string, number>;
}

export type HasilUnduh = CommandResults["unduh_bukti_zip_command"];

export interface ProgressUnduh {
  selesai: number;
  total: number;
  berkas: string;
}

export interface RingkasanItem {
  jenis: string;
  label: string;
  kosong: number;
  hilang: number;
}

export interface BerkasBaris {
  id: string;
  jenis: string;
  tanggal: string;
  label: string;
  status: string;
}

interface Periode {
  tanggalFrom: string;
  tanggalTo: string;
}

export function useBuktiFilesQuery(p: Periode & { kategori: string[] }, enabled: boolean) {
  return useQuery({
    queryKey: ["bukti-files", p.tanggalFrom, p.tanggalTo, [...p.kategori].sort()],
    queryFn: async () => ((await invoke("list_bukti_files_query", { args: p })) ?? {}) as BuktiList,
    enabled,
  });
}

export function useBerkasRingkasanQuery(p: Periode, enabled: boolean) {
  return useQuery({
    queryKey: ["berkas-ringkasan", p.tanggalFrom, p.tanggalTo],
    queryFn: async () => ((await invoke("berkas_ringkasan_query", { args: p })) ?? {}) as { items?: RingkasanItem[] },
    enabled,
  });
}

export function useBerkasDaftarQuery(p: Periode & { jenis: string | null }, enabled: boolean) {
  return useQuery({
    queryKey: ["berkas-daftar", p.jenis, p.tanggalFrom, p.tanggalTo],
    queryFn: async () =>
      ((await invoke("berkas_daftar_query", {
        args: { jenis: p.jenis ?? "", tanggalFrom: p.tanggalFrom, tanggalTo: p.tanggalTo, limit: 300 },
      })) ?? {}) as { items?: BerkasBaris[]; total?: number },
    enabled: enabled && p.jenis !== null,
  });
}

/** Asks where to keep the ZIP, then downloads into it; null when the dialog was cancelled. */
export function useUnduhBuktiZipMutation() {
  return useMutation({
    retry: false,
    mutationFn: async ({ files, namaFile }: { files: BuktiFile[]; namaFile: string }): Promise<HasilUnduh | null> => {
      const pathZip = await dialog.save({ defaultPath: namaFile, filters: [{ name: "ZIP", extensions: ["zip"] }] });
      if (!pathZip) return null;
      return invoke("unduh_bukti_zip_command", { args: { files, pathZip } });
    },
  });
}

/** Uploads the file, then attaches its address to the row's record; never repeated on its own. */
export function useLampirkanBerkasMutation() {
  const client = useQueryClient();
  return useMutation({
    retry: false,
    mutationFn: async ({ baris, file }: { baris: BerkasBaris; file: File }) => {
      const up = await uploadImageFile(file, UPLOAD_KIND[baris.jenis] ?? "berita-acara", baris.tanggal);
      return invoke("lampirkan_berkas_command", { args: { jenis: baris.jenis, id: baris.id, path: up.url } });
    },
    onSuccess: () => {
      void refreshAfterWrite(client, [["berkas-daftar"], ["berkas-ringkasan"]]);
    },
  });
}

/** The last progress event while a download runs; null otherwise. */
export function useUnduhBuktiProgress(running: boolean): ProgressUnduh | null {
  const [progress, setProgress] = useState<ProgressUnduh | null>(null);
  useEffect(() => {
    if (!running) return;
    let release: (() => void) | undefined;
    let gone = false;
    void listen<ProgressUnduh>("unduh-bukti-progress", (e) => setProgress(e.payload)).then((u) => {
      if (gone) u();
      else release = u;
    });
    return () => {
      gone = true;
      release?.();
      setProgress(null);
    };
  }, [running]);
  return running ? progress : null;
}
