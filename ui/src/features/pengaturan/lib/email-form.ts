import { z } from "zod";
import type { EmailConfiguration, EmailProvider } from "../api/pengaturan-service";

export const DEFAULT_SENDER_NAME = "CV. ORVI VARLO";
export const SMTP_HOST = "smtp.gmail.com";
export const IMAP_HOST = "imap.gmail.com";
export const TEST_SUBJECT = "Test Email - CV. ORVI VARLO";
export const TEST_BODY = "Ini adalah email test dari sistem CV. ORVI VARLO. Jika Anda menerima email ini, konfigurasi email sudah benar.";
const INVOICE_BODY = [
  "Yth. [Mill],",
  "",
  "Berikut terlampir Invoice dan Faktur Pajak untuk periode [Periode].",
  "",
  "Total Tagihan: [Total Tagihan]",
  "",
  "Terima kasih.",
].join("\n");

const port = z.number().int().min(0).max(65535);

export const emailSchema = z
  .object({
    provider: z.enum(["manual", "gmail_api", "smtp_imap"]),
    senderEmail: z.string().refine((v) => v === "" || z.string().email().safeParse(v).success, "Format email tidak valid"),
    senderName: z.string(),
    clientId: z.string(),
    clientSecret: z.string(),
    clientSecretSet: z.boolean(),
    smtpServer: z.string(),
    smtpPort: port,
    smtpUsername: z.string(),
    smtpPassword: z.string(),
    smtpPasswordSet: z.boolean(),
    useTls: z.boolean(),
    imapServer: z.string(),
    imapPort: port,
    imapUsername: z.string(),
    imapPassword: z.string(),
    imapPasswordSet: z.boolean(),
    useSsl: z.boolean(),
    invoiceSubject: z.string(),
    invoiceBody: z.string(),
    replySubject: z.string(),
  })
  .superRefine((v, ctx) => {
    if (v.provider !== "manual" && !v.senderEmail)
      ctx.addIssue({ code: "custom", path: ["senderEmail"], message: "Email pengirim wajib diisi jika menggunakan email otomatis" });
    // A stored secret counts as filled: it is kept when the field is left empty.
    if (v.provider === "gmail_api" && (!v.clientId || (!v.clientSecret && !v.clientSecretSet)))
      ctx.addIssue({ code: "custom", path: ["clientId"], message: "Client ID dan Client Secret wajib diisi untuk Gmail API" });
    if (v.provider === "smtp_imap") {
      const missing =
        !v.smtpServer ||
        !v.smtpPort ||
        !v.smtpUsername ||
        (!v.smtpPassword && !v.smtpPasswordSet) ||
        !v.imapServer ||
        !v.imapPort ||
        !v.imapUsername ||
        (!v.imapPassword && !v.imapPasswordSet);
      if (missing) ctx.addIssue({ code: "custom", path: ["smtpServer"], message: "Semua field SMTP dan IMAP wajib diisi" });
    }
  });
export type EmailValues = z.infer<typeof emailSchema>;

const orDefault = <T>(v: T | undefined | null | "" | 0, fallback: T): T => (v === undefined || v === null || v === "" || v === 0 ? fallback : v);

export function emailValuesOf(c: EmailConfiguration | undefined): EmailValues {
  const provider = (["manual", "gmail_api", "smtp_imap"].includes(c?.provider ?? "") ? c?.provider : "manual") as EmailProvider;
  return {
    provider,
    senderEmail: c?.senderEmail ?? "",
    senderName: orDefault(c?.senderName, DEFAULT_SENDER_NAME),
    clientId: c?.gmailApi?.clientId ?? "",
    clientSecret: "",
    clientSecretSet: c?.gmailApi?.clientSecretSet === true,
    smtpServer: orDefault(c?.smtp?.server, SMTP_HOST),
    smtpPort: orDefault(c?.smtp?.port, 587),
    smtpUsername: c?.smtp?.username ?? "",
    smtpPassword: "",
    smtpPasswordSet: c?.smtp?.passwordSet === true,
    useTls: c?.smtp?.useTls ?? true,
    imapServer: orDefault(c?.imap?.server, IMAP_HOST),
    imapPort: orDefault(c?.imap?.port, 993),
    imapUsername: c?.imap?.username ?? "",
    imapPassword: "",
    imapPasswordSet: c?.imap?.passwordSet === true,
    useSsl: c?.imap?.useSsl ?? true,
    invoiceSubject: orDefault(c?.templates?.invoiceSubject, "Invoice & Faktur Pajak - [No Invoice]"),
    invoiceBody: orDefault(c?.templates?.invoiceBody, INVOICE_BODY),
    replySubject: orDefault(c?.templates?.replySubject, "Re: [Subject email BA]"),
  };
}

/** What "Simpan" sends: only the chosen provider's settings; an empty secret keeps the stored one. */
export function emailDataOf(v: EmailValues): EmailConfiguration {
  const data: EmailConfiguration = { provider: v.provider };
  if (v.provider === "manual") return data;
  data.senderEmail = v.senderEmail;
  data.senderName = v.senderName || DEFAULT_SENDER_NAME;
  if (v.provider === "gmail_api") data.gmailApi = { clientId: v.clientId, clientSecret: v.clientSecret };
  if (v.provider === "smtp_imap") {
    data.smtp = { server: v.smtpServer, port: v.smtpPort, username: v.smtpUsername, password: v.smtpPassword, useTls: v.useTls };
    data.imap = { server: v.imapServer, port: v.imapPort, username: v.imapUsername, password: v.imapPassword, useSsl: v.useSsl };
  }
  data.templates = { invoiceSubject: v.invoiceSubject, invoiceBody: v.invoiceBody, replySubject: v.replySubject };
  return data;
}
