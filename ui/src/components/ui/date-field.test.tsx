import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { DateField, DateTimeField, MonthField, TimeField, type TypedFieldProps } from "./date-field";

// Each field held by a parent as a form holds it: the stored form in, every change recorded.
function Held({ Field, initial }: { Field: (p: TypedFieldProps) => React.ReactNode; initial: string }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <label htmlFor="f">Tanggal</label>
      <Field
        id="f"
        value={value}
        onChange={(v) => {
          changes(v);
          setValue(v);
        }}
      />
      <output data-testid="held">{value}</output>
    </>
  );
}
const changes = vi.fn<(v: string) => void>();
const held = () => screen.getByTestId("held").textContent;

function show(Field: (p: TypedFieldProps) => React.ReactNode, initial = "") {
  changes.mockClear();
  render(<Held Field={Field} initial={initial} />);
  return screen.getByLabelText("Tanggal") as HTMLInputElement;
}

describe("DateField", () => {
  it("shows the stored day as dd/mm/yyyy and takes one typed with its slashes", async () => {
    const field = show(DateField, "2026-12-03");
    expect(field.value).toBe("03/12/2026");
    await userEvent.clear(field);
    await userEvent.type(field, "17/12/2026");
    expect(field.value).toBe("17/12/2026");
    expect(held()).toBe("2026-12-17");
    // Taken once, whole: the field never held a half-typed day.
    expect(changes.mock.calls).toEqual([["2026-12-17"]]);
  });

  it("a day that does not exist is said so and the field holds none", async () => {
    const field = show(DateField, "2026-12-03");
    await userEvent.clear(field);
    await userEvent.type(field, "31/02/2026");
    await userEvent.tab();
    expect(screen.getByText("Tanggal tidak valid")).toBeTruthy();
    expect(field.getAttribute("aria-invalid")).toBe("true");
    expect(field.value).toBe("31/02/2026");
    expect(held()).toBe("");
  });

  it("a day pasted in its stored form is taken as it is", async () => {
    const field = show(DateField);
    field.focus();
    await userEvent.paste("2026-12-17");
    expect(held()).toBe("2026-12-17");
    expect(field.value).toBe("17/12/2026");
  });

  it("a short day is completed when the field is left", async () => {
    const field = show(DateField);
    await userEvent.type(field, "5/3/2027");
    await userEvent.tab();
    expect(held()).toBe("2027-03-05");
    expect(field.value).toBe("05/03/2027");
  });

  it("a day picked in the calendar is held and shown", async () => {
    const field = show(DateField, "2026-12-03");
    await userEvent.click(screen.getByRole("button", { name: "Pilih dari kalender" }));
    await userEvent.click(await screen.findByRole("button", { name: /15 Desember 2026/ }));
    expect(held()).toBe("2026-12-15");
    expect(field.value).toBe("15/12/2026");
  });
});

describe("TimeField and MonthField", () => {
  it.each<[string, string, string]>([
    ["1345", "13:45", "13:45"],
    ["7:05", "07:05", "07:05"],
  ])("time typed %j holds %j", async (typed, want, shown) => {
    const field = show(TimeField);
    await userEvent.type(field, typed);
    await userEvent.tab();
    expect(held()).toBe(want);
    expect(field.value).toBe(shown);
  });

  it("an hour past 23 is said so", async () => {
    const field = show(TimeField, "10:00");
    await userEvent.clear(field);
    await userEvent.type(field, "25:00");
    await userEvent.tab();
    expect(screen.getByText("Jam tidak valid")).toBeTruthy();
    expect(held()).toBe("");
  });

  it("a month typed as mm/yyyy is held as yyyy-MM", async () => {
    const field = show(MonthField, "2026-11");
    expect(field.value).toBe("11/2026");
    await userEvent.clear(field);
    await userEvent.type(field, "12/2026");
    expect(held()).toBe("2026-12");
  });
});

describe("DateTimeField", () => {
  it("shows the day and the 24-hour time apart and joins a changed time to the day", async () => {
    show((p) => <DateTimeField {...p} />, "2026-12-17T09:05");
    const time = screen.getByLabelText("Jam") as HTMLInputElement;
    expect((screen.getByLabelText("Tanggal") as HTMLInputElement).value).toBe("17/12/2026");
    expect(time.value).toBe("09:05");
    await userEvent.clear(time);
    await userEvent.type(time, "13:45");
    expect(held()).toBe("2026-12-17T13:45");
  });
});
