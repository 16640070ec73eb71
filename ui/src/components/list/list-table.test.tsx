import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { estimatePageMeta } from "@/lib/paging";
import { CallError } from "@/shell/errors";
import { useAuthStore } from "@/stores/auth-store";
import { ListTable } from "./list-table";

vi.mock("@/shell", () => ({ isDesktopShell: () => false, getCurrentWindowLabel: () => "main", notification: {} }));

const rows = [{ id: "1", nama: "Budi" }];
const columns = [{ header: "Nama", cell: (r: { nama: string }) => r.nama }];
const onEdit = vi.fn();
const actions = [
  { label: "Edit", permission: "supplier:update", onSelect: onEdit },
  { label: "Hapus", permission: "supplier:delete", variant: "destructive" as const, onSelect: vi.fn() },
];

function signIn(permissions: string[]) {
  useAuthStore.setState({ user: { id: "u", username: "u", nama: "U", roles: [], permissions } } as never);
}

function show() {
  return render(
    <ListTable columns={columns} rows={rows} rowKey={(r) => r.id} isLoading={false} actions={actions} meta={estimatePageMeta(2, 10, 0)} onPageChange={() => {}} />,
  );
}

beforeEach(() => onEdit.mockReset());

describe("ListTable", () => {
  it("the row menu holds only the actions the user may take, and the footer hints at it", () => {
    signIn(["supplier:update"]);
    show();
    fireEvent.contextMenu(screen.getByText("Budi"), { clientX: 40, clientY: 40 });
    expect(screen.getAllByRole("menuitem").map((b) => b.textContent)).toEqual(["Edit"]);
    expect(screen.getByTestId("list-footer").textContent).toContain("· Klik kanan pada baris untuk aksi");
    fireEvent.click(screen.getByRole("menuitem", { name: "Edit" }));
    expect(onEdit).toHaveBeenCalledWith(rows[0]);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("without any permitted action there is no menu and no hint", () => {
    signIn([]);
    show();
    fireEvent.contextMenu(screen.getByText("Budi"));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.getByTestId("list-footer").textContent).not.toContain("Klik kanan");
  });

  it("a full page followed by an empty one: page 2 of 1, only Sebelumnya enabled; a scroll closes the menu", () => {
    signIn(["supplier:delete"]);
    show();
    expect(screen.getByTestId("list-footer").textContent).toContain("Menampilkan 2 dari 1 halaman (Total: 10 data)");
    expect((screen.getByRole("button", { name: "Sebelumnya" }) as HTMLButtonElement).disabled).toBe(false);
    expect((screen.getByRole("button", { name: "Selanjutnya" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.contextMenu(screen.getByText("Budi"));
    expect(screen.getByRole("menu")).toBeTruthy();
    fireEvent.scroll(window);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("an action tied to a row's state is offered only on the rows it fits", () => {
    signIn([]);
    const byStatus = [
      { label: "Detail", onSelect: vi.fn() },
      { label: "Hapus", when: (r: { status: string }) => r.status === "draft", onSelect: vi.fn() },
    ];
    const two = [
      { id: "1", nama: "Budi", status: "draft" },
      { id: "2", nama: "Siti", status: "lunas" },
    ];
    render(<ListTable columns={columns} rows={two} rowKey={(r) => r.id} isLoading={false} actions={byStatus} />);
    fireEvent.contextMenu(screen.getByText("Budi"));
    expect(screen.getAllByRole("menuitem").map((b) => b.textContent)).toEqual(["Detail", "Hapus"]);
    fireEvent.keyDown(document, { key: "Escape" });
    fireEvent.contextMenu(screen.getByText("Siti"));
    expect(screen.getAllByRole("menuitem").map((b) => b.textContent)).toEqual(["Detail"]);
  });

  it.each([
    { kind: "transport" as const, sentence: "Koneksi ke server gagal", needsServer: true },
    { kind: "permission" as const, sentence: "Anda tidak memiliki izin untuk melihat user", needsServer: false },
  ])("a $kind failure says why, with no empty list and no pager of 0 pages; it can be read again", ({ kind, sentence, needsServer }) => {
    signIn([]);
    const retry = vi.fn();
    render(
      <ListTable
        columns={columns}
        rows={undefined as typeof rows | undefined}
        rowKey={(r) => r.id}
        isLoading={false}
        error={new CallError(sentence, kind)}
        onRetry={retry}
        meta={{ page: 1, limit: 10, total: 0, totalPages: 0 }}
        onPageChange={() => {}}
      />,
    );
    const failed = screen.getByTestId("read-failed");
    expect(failed.textContent).toContain(sentence);
    expect(failed.textContent?.includes("koneksi tersedia")).toBe(needsServer);
    expect(screen.queryByText("Tidak ada data.")).toBeNull();
    expect(screen.queryByTestId("list-footer")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Coba lagi" }));
    expect(retry).toHaveBeenCalledTimes(1);
  });
});
