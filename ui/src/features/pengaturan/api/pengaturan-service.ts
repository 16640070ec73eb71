import { invoke } from "@/shell";

// The administration calls of the settings pages. Every failing call is logged under the
// method's name and passed on unchanged (command errors are plain texts).
async function logged<T>(method: string, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (error) {
    console.error(`[PENGATURAN-SERVICE] Error in ${method}:`, error);
    throw error;
  }
}

export interface ApprovalSettings {
  requiredApprovals: number;
  updatedAt: string;
  updatedBy: string;
}

export interface CompanyProfile {
  id: string;
  nama: string;
  alamat: string;
  noTelepon: string;
  email: string;
  npwp: string;
  website: string;
  keterangan: string;
  updatedAt: string;
  updatedBy: string;
  [key: string]: unknown;
}

export type CompanyProfileInput = Pick<CompanyProfile, "nama" | "alamat" | "noTelepon" | "email" | "npwp" | "website" | "keterangan">;

export type EmailProvider = "manual" | "gmail_api" | "smtp_imap";

export interface MailServer {
  server?: string;
  port?: number;
  username?: string;
  password?: string;
  /** Whether a password is stored; the password itself never comes back. */
  passwordSet?: boolean;
  useTls?: boolean;
  useSsl?: boolean;
}

export interface EmailConfiguration {
  provider: EmailProvider | string;
  senderEmail?: string;
  senderName?: string;
  gmailApi?: { clientId?: string; clientSecret?: string; clientSecretSet?: boolean; isAuthenticated?: boolean };
  smtp?: MailServer;
  imap?: MailServer;
  templates?: { invoiceSubject?: string; invoiceBody?: string; replySubject?: string };
  isConfigured?: boolean;
  lastTestEmailAt?: string;
  lastTestEmailTo?: string;
}

export interface UserProfile {
  id: string;
  username: string;
  nama: string;
  email: string;
  roles: string[];
  permissions: string[];
}

export const pengaturanService = {
  saveSetting: (key: string, value: string) => logged("saveSetting", () => invoke("save_setting", { key, value })),
  updateSetting: (key: string, value: string) => logged("updateSetting", () => invoke("update_setting", { args: { key, value } })),
  getApprovalSettings: () => logged("getApprovalSettings", () => invoke("get_approval_settings")),
  updateApprovalSettings: (data: { requiredApprovals: number; updatedBy: string }) =>
    logged("updateApprovalSettings", () => invoke("update_approval_settings", { data })),
  getCompanyProfile: () => logged("getCompanyProfile", async () => (await invoke("get_company_profile")) as CompanyProfile),
  updateCompanyProfile: (data: CompanyProfileInput & { updatedBy: string }) =>
    logged("updateCompanyProfile", () => invoke("update_company_profile", { data })),
  getEmailConfiguration: () => logged("getEmailConfiguration", async () => (await invoke("get_email_configuration")) as EmailConfiguration),
  updateEmailConfiguration: (data: EmailConfiguration) => logged("updateEmailConfiguration", () => invoke("update_email_configuration", { data })),
  testEmail: (data: { toEmail: string; subject: string; body: string }) => logged("testEmail", () => invoke("test_email", { data })),
  getCurrentUserProfile: () => logged("getCurrentUserProfile", () => invoke("get_current_user_profile")),
};
