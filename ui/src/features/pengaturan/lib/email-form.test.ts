import { describe, expect, it } from "vitest";
import { emailDataOf, emailSchema, emailValuesOf } from "./email-form";

describe("the e-mail form", () => {
  it("starts as manual with the defaults, and saves manual as the provider alone", () => {
    const v = emailValuesOf(undefined);
    expect(v.provider).toBe("manual");
    expect(v.smtpPort).toBe(587);
    expect(v.invoiceBody.split("\n")).toHaveLength(7);
    expect(emailDataOf(v)).toEqual({ provider: "manual" });
  });

  it("accepts an empty password while one is stored, and refuses it when none is", () => {
    const stored = emailValuesOf({
      provider: "smtp_imap",
      senderEmail: "kantor@example.com",
      smtp: { server: "mail.example.com", port: 587, username: "u@example.com", password: "", passwordSet: true },
      imap: { server: "mail.example.com", port: 993, username: "u@example.com", password: "", passwordSet: true },
    });
    expect(stored.smtpPassword).toBe("");
    expect(emailSchema.safeParse(stored).success).toBe(true);
    const none = { ...stored, smtpPasswordSet: false };
    const r = emailSchema.safeParse(none);
    expect(r.success).toBe(false);
    expect(r.error?.issues[0]?.message).toBe("Semua field SMTP dan IMAP wajib diisi");
  });

  it("sends only the chosen provider's settings", () => {
    const v = { ...emailValuesOf(undefined), provider: "gmail_api" as const, senderEmail: "a@b.co", senderName: "", clientId: "id", clientSecret: "s" };
    const d = emailDataOf(v);
    expect(d.senderName).toBe("CV. ORVI VARLO");
    expect(d.gmailApi).toEqual({ clientId: "id", clientSecret: "s" });
    expect(d.smtp).toBeUndefined();
  });
});
