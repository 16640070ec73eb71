import { AtSignIcon, SearchIcon, ShieldIcon } from "lucide-react";
import { type ReactNode, useMemo, useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { Input } from "@/components/ui/input";
import { Skeleton } from "@/components/ui/small";
import type { UserProfile } from "../api/pengaturan-service";
import { useCurrentUserProfileQuery } from "../api/queries";
import { groupPermissions, initialsOf } from "../lib/profile";

function Frame({ children }: { children: ReactNode }) {
  return (
    <div className="space-y-6 p-6">
      <div>
        <div className="flex items-center gap-2">
          <h1 className="text-2xl font-bold tracking-tight">Profil Saya</h1>
          <InfoPopover
            title="Tentang Profil Saya"
            sections={[
              {
                label: "Apa ini",
                body: "Menampilkan informasi akun Anda: nama, role, dan hak akses yang dimiliki.",
              },
              {
                label: "Isi",
                body: "Data akun & daftar izin/menu yang bisa Anda akses.",
              },
              {
                label: "Tips",
                body: "Kalau ada menu yang tidak muncul, kemungkinan role Anda belum diberi izin — hubungi Owner.",
              },
            ]}
          />
        </div>
        <p className="text-muted-foreground">Informasi akun dan akses Anda</p>
      </div>
      {children}
    </div>
  );
}

// Command failures arrive as plain texts.
function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" && error ? error : "Unknown error";
}

export function ProfilSayaPage() {
  const q = useCurrentUserProfileQuery();
  if (q.isLoading)
    return (
      <Frame>
        <div data-testid="settings-loading" className="space-y-4">
          <Skeleton className="h-32 w-full" />
          <Skeleton className="h-40 w-full" />
          <Skeleton className="h-64 w-full" />
        </div>
      </Frame>
    );
  if (q.isError)
    return (
      <Frame>
        <Card>
          <CardContent className="pt-6 text-red-600">{`Gagal memuat profil: ${failureText(q.error)}`}</CardContent>
        </Card>
      </Frame>
    );
  if (!q.data)
    return (
      <Frame>
        <Card>
          <CardContent className="pt-6">Profil tidak ditemukan</CardContent>
        </Card>
      </Frame>
    );
  return (
    <Frame>
      <Profile profile={q.data} />
    </Frame>
  );
}

function Profile({ profile }: { profile: UserProfile }) {
  const [search, setSearch] = useState("");
  const all = useMemo(() => groupPermissions(profile.permissions), [profile.permissions]);
  const shown = useMemo(() => groupPermissions(profile.permissions, search), [profile.permissions, search]);
  const shownCount = shown.reduce((n, m) => n + m.keys.length, 0);
  const total = profile.permissions.length;

  return (
    <>
      <p className="rounded-md border border-dashed p-3 text-sm text-muted-foreground">
        Halaman ini menampilkan <strong>akun Anda</strong> beserta <strong>role &amp; permission</strong> yang Anda miliki. Untuk mengubah role atau permission,
        hubungi <em>Owner</em> / <em>Administrator</em> (menu <b>Role &amp; Permissions</b>).
      </p>
      <Card>
        <CardContent className="flex flex-wrap items-center gap-6 pt-6">
          <div
            className="flex size-16 items-center justify-center rounded-md bg-primary text-xl font-bold text-primary-foreground"
            data-testid="profile-initials"
          >
            {initialsOf(profile.nama, profile.username)}
          </div>
          <div className="min-w-0 flex-1 space-y-1">
            <h2 className="text-xl font-semibold">{profile.nama || "—"}</h2>
            <p className="flex items-center gap-1 text-sm text-muted-foreground">
              <AtSignIcon className="size-3" />
              {profile.username}
              {profile.email && <span>{`· ${profile.email}`}</span>}
            </p>
            <div className="flex flex-wrap gap-1">
              {profile.roles.length === 0 ? (
                <Badge variant="secondary">Tidak ada role</Badge>
              ) : (
                profile.roles.map((r) => (
                  <Badge key={r} variant="outline" className="rounded-full">
                    <ShieldIcon className="size-3" />
                    {r}
                  </Badge>
                ))
              )}
            </div>
          </div>
          <div className="flex gap-6 text-center">
            <Counter label="Role" value={profile.roles.length} />
            <Counter label="Permission" value={total} />
            <div className="hidden md:block">
              <Counter label="Module" value={all.length} />
            </div>
          </div>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>Identitas Akun</CardTitle>
        </CardHeader>
        <CardContent className="grid gap-4 md:grid-cols-2">
          <Labelled label="Username" value={<span className="font-mono">{profile.username}</span>} />
          <Labelled label="Nama Lengkap" value={profile.nama} />
          <Labelled label="Email" value={profile.email || "—"} />
          <Labelled label="User ID" value={<span className="font-mono text-xs">{profile.id}</span>} />
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle className="flex items-center gap-2">
            Permissions <Badge variant="secondary">{total}</Badge>
          </CardTitle>
          <CardDescription>Akses fitur yang Anda miliki, dikelompokkan per modul.</CardDescription>
        </CardHeader>
        <CardContent className="space-y-4">
          <div className="flex items-center gap-2">
            <div className="relative flex-1">
              <SearchIcon className="absolute top-2.5 left-2 size-4 text-muted-foreground" />
              <Input className="pl-8" placeholder="Cari permission…" value={search} onChange={(e) => setSearch(e.target.value)} />
            </div>
            {search !== "" && (
              <Button variant="ghost" onClick={() => setSearch("")}>
                Reset
              </Button>
            )}
          </div>
          {total === 0 ? (
            <p className="text-sm text-muted-foreground">Tidak ada permission yang ditetapkan.</p>
          ) : shown.length === 0 ? (
            <p className="text-sm text-muted-foreground">{`Tidak ada permission yang cocok dengan "${search}".`}</p>
          ) : (
            <>
              {search !== "" && <p className="text-xs text-muted-foreground">{`${shownCount} dari ${total} permission cocok dengan filter.`}</p>}
              {shown.map((m) => (
                <div key={m.name} className="space-y-2">
                  <div className="flex items-center gap-2">
                    <h4 className="text-xs font-semibold uppercase text-muted-foreground">{m.name}</h4>
                    <span className="text-xs text-muted-foreground">{`${m.keys.length} permission`}</span>
                  </div>
                  <div className="flex flex-wrap gap-1">
                    {m.keys.map((k) => (
                      <Badge key={k} variant="outline" className="font-mono">
                        {k}
                      </Badge>
                    ))}
                  </div>
                </div>
              ))}
            </>
          )}
        </CardContent>
      </Card>
    </>
  );
}

function Counter({ label, value }: { label: string; value: number }) {
  return (
    <div>
      <div className="text-2xl font-bold">{value}</div>
      <div className="text-xs text-muted-foreground">{label}</div>
    </div>
  );
}

function Labelled({ label, value }: { label: string; value: ReactNode }) {
  return (
    <div>
      <div className="text-xs text-muted-foreground">{label}</div>
      <div>{value}</div>
    </div>
  );
}
