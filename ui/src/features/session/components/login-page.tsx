import { useNavigate } from "@tanstack/react-router";
import { CloudOffIcon, EyeIcon, EyeOffIcon, GitCompareIcon, Building2Icon, Loader2Icon, ReceiptIcon } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { z } from "zod";
import logo from "@/assets/logo-orvi-varlo.svg";
import { ControlledField } from "@/components/form/controlled-field";
import { CHECKED_ON_SUBMIT, useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { queryClient } from "@/lib/query-client";
import { toast } from "@/lib/toast";
import { opener } from "@/shell";
import { useAuthStore } from "@/stores/auth-store";
import { authService } from "../api/auth-service";
import { handleSessionExpired, reloadToLogin } from "../api/session-expired";
import { markFreshLogin, safeRedirect } from "../lib/guard";
import { startInactivityTracking } from "../lib/inactivity";
import { loginFailureToast } from "../lib/login-errors";
import { LoginSyncOverlay } from "./login-sync-overlay";

export const REMEMBERED_USERNAME_KEY = "remembered_username";
const SUPPORT_ADDRESS = "mailto:support@orvivarlo.co.id";

function readRemembered(): string {
  try {
    return localStorage.getItem(REMEMBERED_USERNAME_KEY) ?? "";
  } catch {
    return "";
  }
}

function remember(name: string | null): void {
  try {
    if (name === null) localStorage.removeItem(REMEMBERED_USERNAME_KEY);
    else localStorage.setItem(REMEMBERED_USERNAME_KEY, name);
  } catch {
    // Not remembering a name is no reason to refuse the sign-in.
  }
}

const TILES = [
  { icon: CloudOffIcon, label: "Kerja Offline", line: "Tetap jalan tanpa internet" },
  { icon: GitCompareIcon, label: "Rekonsiliasi Otomatis", line: "Cocokkan BA & reflas" },
  { icon: Building2Icon, label: "Multi PT & Mill", line: "Kelola banyak entitas" },
  { icon: ReceiptIcon, label: "e-Faktur Pajak", line: "Terintegrasi Coretax" },
];

function BrandPanel() {
  return (
    <div className="relative hidden flex-col justify-between overflow-hidden bg-gradient-to-br from-green-800 via-green-700 to-emerald-900 p-10 text-white lg:flex">
      <div className="flex items-center gap-3">
        <img src={logo} alt="CV. ORVI VARLO" className="size-11 rounded-xl ring-1 ring-white/30" />
        <div>
          <div className="font-semibold">CV. ORVI VARLO</div>
          <div className="text-xs text-white/70">Sistem Manajemen</div>
        </div>
      </div>
      <div className="max-w-md">
        <h2 className="text-4xl leading-tight font-bold">
          Kelola bisnis sawit
          <br />
          <span className="text-green-200">lebih rapi &amp; terukur</span>
        </h2>
        <p className="mt-4 text-white/80">
          Satu platform untuk reflas, berita acara, buku kas, hingga perpajakan — dirancang khusus untuk alur kerja CV. Orvi
          Varlo.
        </p>
      </div>
      <div className="grid grid-cols-2 gap-3">
        {TILES.map(({ icon: Icon, label, line }) => (
          <div key={label} className="rounded-lg bg-white/10 p-3 ring-1 ring-white/15">
            <Icon className="mb-2 size-5 text-green-200" />
            <div className="text-sm font-semibold">{label}</div>
            <div className="text-xs text-white/70">{line}</div>
          </div>
        ))}
      </div>
    </div>
  );
}

const loginSchema = z.object({
  username: z.string().min(1, { error: "Username harus diisi" }),
  password: z.string().min(1, { error: "Password harus diisi" }),
});

/** The page of "/login". `redirect` is where the guard found the user; only an inside path is followed. */
export function LoginPage({ redirect, version }: { redirect?: string; version?: string }) {
  const navigate = useNavigate();
  const form = useZodForm(loginSchema, { defaultValues: { username: readRemembered(), password: "" }, ...CHECKED_ON_SUBMIT });
  const [rememberMe, setRememberMe] = useState(() => readRemembered() !== "");
  const [showPassword, setShowPassword] = useState(false);
  const [busy, setBusy] = useState(false);
  const [overlay, setOverlay] = useState(false);
  // The start-up measurement of the desktop smoke test waits for this line.
  useEffect(() => console.log("[LOGIN] ✅ Halaman login siap"), []);
  const hideOverlay = useCallback(() => setTimeout(() => setOverlay(false), 400), []);

  const submit = async ({ username, password }: z.output<typeof loginSchema>) => {
    setBusy(true);
    setOverlay(true);
    try {
      const answer = await authService.login(username, password);
      const offline = answer.offline === true;
      if (!offline && (!answer.accessToken || typeof answer.user !== "object" || answer.user === null)) {
        toast.error("Response dari server tidak valid");
        return;
      }
      remember(rememberMe ? username : null);
      useAuthStore.getState().login(answer.accessToken || "OFFLINE", answer.user);
      markFreshLogin();
      startInactivityTracking(() => handleSessionExpired(reloadToLogin));
      if (offline) {
        toast.success("Login offline berhasil", {
          description: "Server tidak terjangkau — data dari cache lokal. Sinkron otomatis & login ulang diminta saat online.",
          duration: 6000,
        });
      } else {
        toast.success("Login berhasil!");
      }
      await queryClient.invalidateQueries({ refetchType: "none" });
      await new Promise((r) => setTimeout(r, 200));
      await navigate({ href: safeRedirect(redirect) });
    } catch (error) {
      const t = loginFailureToast(error);
      toast.error(t.title, { description: t.description, duration: t.duration });
    } finally {
      setBusy(false);
      setOverlay(false);
    }
  };

  return (
    <div className="grid min-h-screen lg:grid-cols-2">
      <BrandPanel />
      <div className="flex flex-col items-center justify-center p-6">
        <div className="w-full max-w-sm">
          <img src={logo} alt="CV. ORVI VARLO" className="mx-auto mb-6 size-14 lg:hidden" />
          <h1 className="text-2xl font-bold">Selamat datang kembali</h1>
          <p className="mt-1 text-sm text-muted-foreground">Masuk ke akun Anda untuk melanjutkan.</p>
          <form className="mt-8 space-y-5" onSubmit={(e) => void form.handleSubmit(submit)(e)} noValidate>
            <ControlledField control={form.control} name="username" label="Username" id="username">
              {(field) => (
                <Input
                  autoComplete="username"
                  autoFocus
                  placeholder="Masukkan username"
                  maxLength={200}
                  {...field}
                  disabled={busy}
                />
              )}
            </ControlledField>
            <ControlledField control={form.control} name="password" label="Password" id="password">
              {(field) => (
                <div className="relative">
                  <Input
                    type={showPassword ? "text" : "password"}
                    autoComplete="current-password"
                    placeholder="Masukkan password"
                    maxLength={500}
                    className="pr-10"
                    {...field}
                    disabled={busy}
                  />
                  <Button
                    type="button"
                    variant="ghost"
                    size="icon"
                    className="absolute top-0 right-0 h-full"
                    disabled={busy}
                    aria-label={showPassword ? "Sembunyikan password" : "Tampilkan password"}
                    onClick={() => setShowPassword((v) => !v)}
                  >
                    {showPassword ? <EyeOffIcon /> : <EyeIcon />}
                  </Button>
                </div>
              )}
            </ControlledField>
            <div className="flex items-center gap-2">
              <Checkbox
                id="remember"
                checked={rememberMe}
                disabled={busy}
                onCheckedChange={(v) => setRememberMe(v === true)}
              />
              <Label htmlFor="remember" className="font-normal">
                Ingat saya di perangkat ini
              </Label>
            </div>
            <Button type="submit" className="w-full" disabled={busy}>
              {busy ? (
                <>
                  <Loader2Icon className="animate-spin" />
                  Memproses...
                </>
              ) : (
                "Masuk"
              )}
            </Button>
          </form>
          <p className="mt-8 text-center text-sm text-muted-foreground">
            Butuh bantuan?{" "}
            <a
              href={SUPPORT_ADDRESS}
              className="font-medium text-primary underline-offset-4 hover:underline"
              onClick={(e) => {
                e.preventDefault();
                void opener.openUrl(SUPPORT_ADDRESS).catch(() => {});
              }}
            >
              Hubungi Support
            </a>
          </p>
          {version && (
            <p className="mt-6 text-center text-xs text-muted-foreground" data-testid="login-version">
              v{version}
            </p>
          )}
        </div>
      </div>
      {busy && overlay && <LoginSyncOverlay onDone={hideOverlay} />}
    </div>
  );
}
