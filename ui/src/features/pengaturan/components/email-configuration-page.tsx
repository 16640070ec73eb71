import { CheckCircle2Icon, MailIcon, SaveIcon, SendIcon } from "lucide-react";
import { Controller, useWatch, type Path } from "react-hook-form";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Input } from "@/components/ui/input";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Textarea } from "@/components/ui/textarea";
import { formatDate } from "@/lib/format";
import { toast } from "@/lib/toast";
import type { EmailConfiguration } from "../api/pengaturan-service";
import { useEmailConfigurationQuery } from "../api/queries";
import { usePengaturanMutations } from "../hooks/use-pengaturan-mutations";
import { emailDataOf, emailSchema, emailValuesOf, IMAP_HOST, SMTP_HOST, TEST_BODY, TEST_SUBJECT, type EmailValues } from "../lib/email-form";
import { SettingsSkeleton } from "./settings-page-frame";

const PROVIDERS = [
  { value: "manual", label: "Manual (Default) - Kirim via Gmail web/app" },
  {
    value: "gmail_api",
    label: "Gmail API (Alternatif) - Otomatis via Gmail API",
  },
  {
    value: "smtp_imap",
    label: "SMTP + IMAP (Alternatif) - Otomatis via SMTP/IMAP",
  },
];

function providerBadge(p: string | undefined): string {
  if (p === "manual") return "Manual (Default)";
  if (p === "gmail_api") return "Gmail API";
  return "SMTP + IMAP";
}

export function EmailConfigurationPage() {
  const query = useEmailConfigurationQuery();
  if (query.isLoading) return <SettingsSkeleton cards={2} />;
  if (query.isError)
    return (
      <div className="p-6">
        <Alert variant="destructive">
          <AlertDescription>Gagal memuat konfigurasi email. Silakan refresh halaman.</AlertDescription>
        </Alert>
      </div>
    );
  return <EmailForm key={query.dataUpdatedAt} config={query.data} />;
}

function EmailForm({ config }: { config: EmailConfiguration | undefined }) {
  const { updateEmailConfigurationMutation: save, testEmailMutation: test } = usePengaturanMutations();
  const form = useZodForm(emailSchema, {
    defaultValues: emailValuesOf(config),
  });
  const provider = useWatch({ control: form.control, name: "provider" });
  const senderEmail = useWatch({ control: form.control, name: "senderEmail" });

  const text = (
    name: Path<EmailValues>,
    label: string,
    o: {
      placeholder?: string;
      help?: string;
      type?: string;
      secretSet?: boolean;
    } = {},
  ) => (
    <ControlledField control={form.control} name={name} label={label} help={o.help}>
      {(field) => (
        <Input
          id={field.id}
          aria-invalid={field["aria-invalid"]}
          type={o.type ?? "text"}
          placeholder={o.secretSet ? "•••••••• (tersimpan, kosongkan untuk tetap)" : o.placeholder}
          value={String(field.value ?? "")}
          onChange={(e) => field.onChange(o.type === "number" ? Number.parseInt(e.target.value, 10) || 0 : e.target.value)}
          onBlur={field.onBlur}
          name={field.name}
          ref={field.ref}
          autoComplete={o.type === "password" ? "new-password" : undefined}
        />
      )}
    </ControlledField>
  );
  const check = (name: "useTls" | "useSsl", label: string, help: string) => (
    <label className="flex items-center gap-2 text-sm">
      <Controller
        control={form.control}
        name={name}
        render={({ field }) => <Checkbox checked={field.value} onCheckedChange={(c) => field.onChange(c === true)} />}
      />
      {label}
      <span className="text-xs text-muted-foreground">{help}</span>
    </label>
  );
  const sendTest = () => {
    const to = form.getValues("senderEmail");
    if (!to) {
      toast.error("Email pengirim belum diisi");
      return;
    }
    test.mutate({ toEmail: to, subject: TEST_SUBJECT, body: TEST_BODY });
  };

  return (
    <div className="space-y-6 p-6">
      <div>
        <div className="flex items-center gap-2">
          <MailIcon className="size-6" />
          <h1 className="text-2xl font-bold tracking-tight">Pengaturan Email</h1>
        </div>
        <p className="text-muted-foreground">Konfigurasi email untuk mengirim Invoice & Faktur Pajak ke Mill</p>
      </div>
      {config && (
        <Card>
          <CardHeader>
            <CardTitle>Status Konfigurasi</CardTitle>
          </CardHeader>
          <CardContent className="space-y-2 text-sm">
            <div className="flex items-center gap-2">
              <span>Provider:</span>
              <Badge variant="outline">{providerBadge(config.provider)}</Badge>
            </div>
            <div className="flex items-center gap-2">
              <span>Status:</span>
              {config.isConfigured === true ? (
                <Badge className="bg-green-600 text-white">
                  <CheckCircle2Icon className="size-3" />
                  Terkonfigurasi
                </Badge>
              ) : (
                <Badge variant="secondary">Belum Terkonfigurasi</Badge>
              )}
            </div>
            {config.lastTestEmailAt && (
              <p className="text-muted-foreground">{`Last test: ${formatDate(config.lastTestEmailAt)} ke ${config.lastTestEmailTo ?? ""}`}</p>
            )}
          </CardContent>
        </Card>
      )}
      <Card>
        <CardHeader>
          <CardTitle>Konfigurasi Email</CardTitle>
          <CardDescription>Pilih metode pengiriman email. Default: Manual (tidak perlu setup)</CardDescription>
        </CardHeader>
        <CardContent>
          <form noValidate className="space-y-6" onSubmit={form.handleSubmit((v) => save.mutate(emailDataOf(v)))}>
            <ControlledField
              control={form.control}
              name="provider"
              label="Metode Pengiriman Email"
              help="Pilih metode pengiriman email. Manual adalah default dan tidak perlu setup."
            >
              {(field) => (
                <SearchableSelect
                  items={PROVIDERS}
                  value={field.value}
                  onSelect={(k) => k && field.onChange(k)}
                  itemKey={(p) => p.value}
                  itemLabel={(p) => p.label}
                  placeholder="Pilih metode"
                  searchPlaceholder="Cari metode..."
                />
              )}
            </ControlledField>
            {provider === "manual" && (
              <Alert>
                <AlertTitle>Mode Manual (Default)</AlertTitle>
                <AlertDescription>
                  <ul className="list-disc pl-4">
                    <li>Admin akan download PDF Invoice & Faktur Pajak</li>
                    <li>Admin kirim email manual via Gmail web/app dengan attachment PDF</li>
                    <li>Tidak perlu setup konfigurasi</li>
                    <li>Lebih sederhana dan aman</li>
                  </ul>
                </AlertDescription>
              </Alert>
            )}
            {provider !== "manual" && (
              <section className="space-y-4">
                <h3 className="font-semibold">Email Pengirim</h3>
                <div className="grid gap-4 md:grid-cols-2">
                  {text("senderEmail", "Email CV. ORVI VARLO *", {
                    type: "email",
                    placeholder: "admin@cvorvivarlo.co.id",
                    help: "Email yang akan digunakan untuk mengirim invoice",
                  })}
                  {text("senderName", "Nama Pengirim", {
                    placeholder: "CV. ORVI VARLO",
                    help: "Nama yang akan muncul sebagai pengirim",
                  })}
                </div>
              </section>
            )}
            {provider === "gmail_api" && (
              <section className="space-y-4">
                <h3 className="font-semibold">Konfigurasi Gmail API</h3>
                <Alert>
                  <AlertDescription>
                    Untuk menggunakan Gmail API, Anda perlu membuat OAuth 2.0 credentials di Google Cloud Console. Scope yang diperlukan: gmail.send,
                    gmail.readonly, gmail.compose, gmail.modify
                  </AlertDescription>
                </Alert>
                {text("clientId", "Client ID *", {
                  placeholder: "123456789-abc.apps.googleusercontent.com",
                  help: "OAuth 2.0 Client ID dari Google Cloud Console",
                })}
                {text("clientSecret", "Client Secret *", {
                  type: "password",
                  placeholder: "GOCSPX-xxxxxxxxxxxxxxxx",
                  help: "OAuth 2.0 Client Secret dari Google Cloud Console",
                  secretSet: config?.gmailApi?.clientSecretSet === true,
                })}
                {config?.gmailApi?.isAuthenticated === true && <p className="text-sm text-green-700">Gmail API sudah terautentikasi</p>}
              </section>
            )}
            {provider === "smtp_imap" && (
              <>
                <section className="space-y-4">
                  <h3 className="font-semibold">Konfigurasi SMTP (Untuk Kirim Email)</h3>
                  <Alert>
                    <AlertDescription>
                      Gunakan App Password dari Google Account (bukan password biasa). Aktifkan 2-Step Verification terlebih dahulu.
                    </AlertDescription>
                  </Alert>
                  <div className="grid gap-4 md:grid-cols-2">
                    {text("smtpServer", "SMTP Server *", {
                      placeholder: SMTP_HOST,
                    })}
                    {text("smtpPort", "Port *", {
                      type: "number",
                      help: "587 (TLS) atau 465 (SSL)",
                    })}
                    {text("smtpUsername", "Username *", {
                      type: "email",
                      placeholder: "nama@gmail.com",
                    })}
                    {text("smtpPassword", "App Password *", {
                      type: "password",
                      placeholder: "xxxx xxxx xxxx xxxx",
                      help: "App Password dari Google Account",
                      secretSet: config?.smtp?.passwordSet === true,
                    })}
                  </div>
                  {check("useTls", "Gunakan TLS", "Aktifkan untuk port 587")}
                </section>
                <section className="space-y-4">
                  <h3 className="font-semibold">Konfigurasi IMAP (Untuk Baca Email)</h3>
                  <div className="grid gap-4 md:grid-cols-2">
                    {text("imapServer", "IMAP Server *", {
                      placeholder: IMAP_HOST,
                    })}
                    {text("imapPort", "Port *", {
                      type: "number",
                      help: "993 (SSL)",
                    })}
                    {text("imapUsername", "Username *", {
                      type: "email",
                      placeholder: "nama@gmail.com",
                    })}
                    {text("imapPassword", "App Password *", {
                      type: "password",
                      placeholder: "xxxx xxxx xxxx xxxx",
                      help: "App Password dari Google Account",
                      secretSet: config?.imap?.passwordSet === true,
                    })}
                  </div>
                  {check("useSsl", "Gunakan SSL", "Aktifkan untuk port 993")}
                </section>
              </>
            )}
            {provider !== "manual" && (
              <section className="space-y-4">
                <h3 className="font-semibold">Template Email</h3>
                {text("invoiceSubject", "Subject Template (Invoice)", {
                  placeholder: "Invoice & Faktur Pajak - [No Invoice]",
                  help: "Placeholder: [No Invoice], [Mill], [Periode]",
                })}
                <ControlledField
                  control={form.control}
                  name="invoiceBody"
                  label="Body Template (Invoice)"
                  help="Placeholder: [No Invoice], [Mill], [Periode], [Total Tagihan]"
                >
                  {(field) => <Textarea rows={6} placeholder="Yth. [Mill], ..." {...field} />}
                </ControlledField>
                {text("replySubject", "Subject Template (Reply)", {
                  placeholder: "Re: [Subject email BA]",
                  help: "Template untuk reply ke email BA",
                })}
              </section>
            )}
            <div className="flex items-center justify-between gap-2">
              {provider !== "manual" ? (
                <Button type="button" variant="outline" onClick={sendTest} disabled={test.isPending || !senderEmail}>
                  <SendIcon className="size-4" />
                  {test.isPending ? "Mengirim..." : "Test Kirim Email"}
                </Button>
              ) : (
                <span />
              )}
              <Button type="submit" className="min-w-[120px]" disabled={save.isPending}>
                {save.isPending ? (
                  "Menyimpan..."
                ) : (
                  <>
                    <SaveIcon className="size-4" />
                    Simpan
                  </>
                )}
              </Button>
            </div>
          </form>
        </CardContent>
      </Card>
    </div>
  );
}
