// The settings pages in real Chromium against the stand-in: "Profil Saya", the approval rule,
// the company profile with the nota signatory (and a printed nota signed with it) and the e-mail
// configuration. A page's loading and failure states are shown by holding back or failing its
// one command at the bridge.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { goTo, invokeOk, launch, shot, signedIn as signedInWith, waitForToast } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const signedIn = (o) => signedInWith(browser, o);

// Holds back (or fails) the answers of one command until `release()` is called.
async function holdCommand(page, cmd, { error } = {}) {
  let release;
  const released = new Promise((r) => (release = r));
  await page.route("**/__ipc", async (route) => {
    const body = route.request().postDataJSON();
    if (body?.cmd !== cmd) return route.continue();
    if (error) return route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: false, error }) });
    await released;
    return route.continue();
  });
  return { release: () => release() };
}

test("Profil Saya shows the account, its roles and the permissions by module, with a filter", async () => {
  const { context, page } = await signedIn();
  const held = await holdCommand(page, "get_current_user_profile");
  await page.click("[data-testid='app-sidebar'] >> text=Profile");
  await page.waitForSelector("[data-testid='settings-loading']");
  await shot(page, "profil-saya-loading");
  held.release();
  await page.waitForSelector("text=Identitas Akun");
  assert.equal(await page.textContent("[data-testid='profile-initials']"), "PU");
  assert.ok(await page.isVisible("text=owner@cv-orvi-varlo.example"));
  await page.fill("input[placeholder='Cari permission…']", "user:");
  await page.waitForSelector("text=/1 dari \\d+ permission cocok dengan filter\\./");
  await shot(page, "profil-saya");
  await page.fill("input[placeholder='Cari permission…']", "tidak-ada");
  await page.waitForSelector('text=Tidak ada permission yang cocok dengan "tidak-ada".');
  await context.close();
});

test("Profil Saya says why it failed", async () => {
  const { context, page } = await signedIn();
  await holdCommand(page, "get_current_user_profile", { error: "User profile not found" });
  await goTo(page, "/pengaturan/profile");
  await page.waitForSelector("text=Gagal memuat profil: User profile not found");
  await shot(page, "profil-saya-failed");
  await context.close();
});

test("the approval rule is saved within its bounds and governs new notas", async () => {
  const { context, page } = await signedIn();
  await page.click("[data-testid='app-sidebar'] >> text=Pengaturan Approval");
  const input = "[data-testid='required-approvals']";
  await page.waitForSelector(input);
  assert.equal(await page.inputValue(input), "2");
  await page.fill(input, "11");
  await page.click("button:has-text('Simpan')");
  await page.waitForSelector("text=Maksimal 10 admin");
  await page.fill(input, "3");
  await page.click("button:has-text('Simpan')");
  assert.ok((await waitForToast(page, "Pengaturan approval berhasil diperbarui")).ok);
  await page.waitForSelector("text=Nota memerlukan minimal 3 approval berbeda");
  await shot(page, "pengaturan-approval");
  const stored = await invokeOk(page, "get_approval_settings");
  assert.equal(stored.requiredApprovals, 3);
  await context.close();
});

test("the approval page shows its loading and failure states, and refuses a user without the right", async () => {
  const { context, page } = await signedIn();
  const held = await holdCommand(page, "get_approval_settings");
  await goTo(page, "/pengaturan/approval");
  await page.waitForSelector("[data-testid='settings-loading']");
  held.release();
  await page.waitForSelector("[data-testid='required-approvals']");
  await context.close();

  const failing = await signedIn();
  await holdCommand(failing.page, "get_approval_settings", { error: "Failed to query approval settings: disk I/O error" });
  await goTo(failing.page, "/pengaturan/approval");
  await failing.page.waitForSelector("text=Gagal memuat pengaturan approval. Silakan refresh halaman.");
  await shot(failing.page, "pengaturan-approval-failed");
  await failing.context.close();

  const staff = await signedIn({ username: "staff", route: "/pengaturan/approval" });
  await staff.page.waitForSelector('text=Anda tidak memiliki permission untuk mengakses halaman "Pengaturan Approval".');
  await shot(staff.page, "pengaturan-approval-denied");
  await staff.context.close();
});

test("the company profile and the nota signatory are saved together", async () => {
  const { context, page } = await signedIn();
  await page.click("[data-testid='app-sidebar'] >> text=Profil Perusahaan");
  await page.waitForSelector("text=Informasi Perusahaan");
  await page.fill("input[name='email']", "abc");
  await page.click("button:has-text('Simpan')");
  await page.waitForSelector("text=Nama perusahaan wajib diisi");
  await page.waitForSelector("text=Format email tidak valid");
  await page.fill("input[name='nama']", "CV. ORVI VARLO");
  await page.fill("input[name='email']", "kantor@cv-orvi-varlo.example");
  await page.fill("textarea[name='alamat']", "Jl. Lintas Timur KM 12, Pelalawan, Riau");
  await page.fill("input[name='penandaTangan']", "Budi Santoso");
  await page.click("button:has-text('Simpan')");
  assert.ok((await waitForToast(page, "Profil perusahaan berhasil diperbarui")).ok);
  await shot(page, "profil-perusahaan");
  const profile = await invokeOk(page, "get_company_profile");
  assert.equal(profile.alamat, "Jl. Lintas Timur KM 12, Pelalawan, Riau");
  const signatory = await invokeOk(page, "get_settings", { key: "nota.nama_penanda_tangan" });
  assert.equal(signatory.value, "Budi Santoso");
  await context.close();
});

test("the e-mail page keeps secrets out of the form and says what a manual test cannot do", async () => {
  const { context, page } = await signedIn({ route: "/pengaturan/email" });
  await page.waitForSelector("text=Status Konfigurasi");
  assert.ok(await page.isVisible("text=Belum Terkonfigurasi"));
  await invokeOk(page, "update_email_configuration", {
    data: {
      provider: "smtp_imap",
      senderEmail: "kantor@cv-orvi-varlo.example",
      senderName: "CV. ORVI VARLO",
      smtp: { server: "127.0.0.1", port: 2525, username: "kantor", password: "sandi-rahasia", useTls: true },
      imap: { server: "127.0.0.1", port: 993, username: "kantor", password: "sandi-rahasia", useSsl: true },
      templates: { invoiceSubject: "Invoice", invoiceBody: "Yth.", replySubject: "Re:" },
    },
  });
  await page.reload();
  await page.waitForSelector("text=Konfigurasi SMTP (Untuk Kirim Email)");
  const html = await page.content();
  assert.ok(!html.includes("sandi-rahasia"), "a stored password reached the page");
  // Saved without typing the password again: the stored one is kept.
  await page.click("button:has-text('Simpan')");
  assert.ok((await waitForToast(page, "Konfigurasi email berhasil diperbarui")).ok);
  await page.click("button:has-text('Test Kirim Email')");
  const failed = await waitForToast(page, "Gagal mengirim email: ");
  assert.ok(failed.ok, JSON.stringify(failed.seen));
  await shot(page, "pengaturan-email");
  await context.close();
});

test("a printed nota is signed with the stored signatory", async () => {
  const { context, page } = await signedIn();
  await invokeOk(page, "save_setting", { key: "nota.nama_penanda_tangan", value: "Siti Rahmawati" });
  const nota = await invokeOk(page, "create_nota", {
    args: {
      tanggalNota: "2026-12-05",
      supplierId: "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21",
      reflasBaru: [
        {
          tanggalReflas: "2026-12-04",
          millId: "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11",
          noReflas: "RF-26-901",
          supir: "Supir Satu",
          bruto: 1000,
          gradingPersen: 2,
          hargaTbs: 2500,
          insentifHarga: 0,
          existingFotoReflasPath: "/uploads/demo-reflas.jpg",
        },
      ],
      potongan: [],
    },
  });
  await goTo(page, `/nota/detail?notaId=${encodeURIComponent(nota.id)}`);
  await page.click("button:has-text('Export / Print')");
  await page.waitForSelector("[data-testid='nota-print-sheet']");
  await page.waitForSelector("[data-testid='nota-print-sheet'] >> text=Siti Rahmawati");
  await shot(page, "nota-print-signatory");
  await context.close();
});
