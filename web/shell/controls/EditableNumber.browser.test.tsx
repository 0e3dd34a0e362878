import { afterEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { I18nProvider } from "../I18nContext";
import { render, settle, unmountAll } from "../../testing/render";
import { EditableNumber } from "./EditableNumber";

afterEach(unmountAll);

async function field(min: number, max: number, value = 50) {
  const onChange = vi.fn();
  const beneath = vi.fn();
  const keysBeneath = vi.fn();
  const root = await render(
    <I18nProvider uiLang="EN" setUiLang={() => {}}>
      <div onClick={beneath} onKeyDown={keysBeneath}>
        <EditableNumber value={value} min={min} max={max} unit="%" onChange={onChange} />
        <button data-testid="elsewhere">elsewhere</button>
      </div>
    </I18nProvider>,
  );
  const display = () => root.querySelector<HTMLElement>("[role=button]");
  const input = () => root.querySelector<HTMLInputElement>("input");
  const elsewhere = root.querySelector<HTMLElement>("[data-testid=elsewhere]")!;
  return { root, display, input, elsewhere, onChange, beneath, keysBeneath };
}

describe("EditableNumber", () => {
  it("shows the value with its unit and the bounds in its tooltip", async () => {
    const { display } = await field(25, 400, 100);
    expect(display()!.textContent).toBe("100%");
    expect(display()!.title).toBe("Click to enter (25-400)");
  });

  it("starts editing on a click that does not reach beneath, with the text selected", async () => {
    const { display, input, beneath, onChange } = await field(0, 100);
    await settle(() => userEvent.click(display()!));
    expect(beneath).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(input());
    // typing replaces the selected value instead of adding to it
    await settle(() => userEvent.keyboard("7{Enter}"));
    expect(onChange.mock.calls).toEqual([[7]]);
  });

  it.each([
    [0, 100, "150{Enter}", 100],
    [0, 100, "{Enter}", 0], // an empty field reads as 0
    [25, 400, "17{Enter}", 25],
    [0, 100, "42.5{Enter}", 42.5], // not rounded to the step
  ])("range %d..%d, typing %s commits %d", async (min, max, keys, committed) => {
    const { display, input, onChange, keysBeneath } = await field(min, max);
    await settle(() => userEvent.click(display()!));
    await settle(() => userEvent.clear(input()!));
    await settle(() => userEvent.keyboard(keys));
    expect(onChange.mock.calls).toEqual([[committed]]);
    expect(input()).toBeNull();
    expect(keysBeneath).not.toHaveBeenCalled();
  });

  it("cancels with Escape and changes nothing", async () => {
    const { display, input, onChange } = await field(0, 100);
    await settle(() => userEvent.click(display()!));
    await settle(() => userEvent.keyboard("7{Escape}"));
    expect(input()).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
    expect(display()!.textContent).toBe("50%");
  });

  it("commits like Enter when the field loses focus", async () => {
    const { display, input, elsewhere, onChange } = await field(0, 100);
    await settle(() => userEvent.click(display()!));
    await settle(() => userEvent.clear(input()!));
    await settle(() => userEvent.keyboard("64"));
    await settle(() => userEvent.click(elsewhere));
    expect(onChange.mock.calls).toEqual([[64]]);
  });

  it("keeps the old value for an entry that is not a number", async () => {
    const { display, input, onChange } = await field(0, 100);
    await settle(() => userEvent.click(display()!));
    await settle(() => userEvent.clear(input()!));
    await settle(() => userEvent.keyboard("1e{Enter}"));
    expect(onChange).not.toHaveBeenCalled();
    expect(display()!.textContent).toBe("50%");
  });
});
