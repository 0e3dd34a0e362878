// The shown log drawn in runs: order, appends, removals across run boundaries, the fade-in of new
// entries only, and the scroll to the end, in a real engine.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { I18nProvider } from "../../shell/I18nContext";
import { AppStoreProvider, createAppStore, type AppStore } from "../../shell/store";
import { render, settle, unmountAll } from "../../testing/render";
import { CHUNK_SIZE } from "./chunks";
import type { ChatMessage } from "./logSlice";
import { PanelLog } from "./PanelLog";

let store: AppStore;
let root: HTMLElement;
let fades: string[];

const texts = (testid: string) => [...root.querySelectorAll(`[data-testid="${testid}"]`)].map((e) => e.textContent);
const s = () => store.getState();

function seed(log: ChatMessage[]) {
  store.setState({ chatMessages: log });
}

async function mount(mode: "search" | "translate") {
  root = await render(
    <AppStoreProvider store={store}>
      <I18nProvider uiLang="KO" setUiLang={() => {}}>
        <div style={{ display: "flex", flexDirection: "column", height: "500px", width: "360px" }}>
          <PanelLog mode={mode} subType="advanced" />
        </div>
      </I18nProvider>
    </AppStoreProvider>,
  );
}

beforeEach(() => {
  store = createAppStore();
  fades = [];
  const animate = Element.prototype.animate;
  vi.spyOn(Element.prototype, "animate").mockImplementation(function (this: Element, ...args) {
    fades.push(this.textContent ?? "");
    return animate.apply(this, args);
  });
});

afterEach(async () => {
  vi.restoreAllMocks();
  await unmountAll();
});

async function until(check: () => boolean) {
  await expect.poll(check, { timeout: 5000 }).toBe(true);
}

describe("the log box over many runs of lines", () => {
  it("keeps the order through appends, shows the count and ends at its last line", async () => {
    const n = CHUNK_SIZE * 3 + 5;
    seed(Array.from({ length: n }, (_, i) => ({ id: `l${i}`, role: "system" as const, content: `line ${i}` })));
    await mount("translate");
    const box = root.querySelector<HTMLElement>("[data-testid=log-box]")!;
    const firstLine = root.querySelector("[data-testid=log-line]");
    for (let i = n; i < n + CHUNK_SIZE + 2; i++) await settle(() => s().pushMsg({ role: "system", content: `line ${i}` }));
    const total = n + CHUNK_SIZE + 2;
    expect(texts("log-line")).toEqual(Array.from({ length: total }, (_, i) => `line ${i}`));
    expect(root.querySelector("[data-testid=log-heading]")!.textContent).toBe(`로그 (${total})`);
    // The earlier lines are the elements drawn at first, not drawn anew.
    expect(root.querySelector("[data-testid=log-line]")).toBe(firstLine);
    await until(() => Math.abs(box.scrollTop + box.clientHeight - box.scrollHeight) < 2);
    expect(fades).toEqual([]);
  });
});

describe("the message list over many runs of entries", () => {
  it("fades in new entries once; entries re-cut after a removal keep their place and do not fade again", async () => {
    const n = CHUNK_SIZE * 2 + 3;
    seed(
      Array.from({ length: n }, (_, i) => ({ id: `m${i}`, role: i % 2 ? ("assistant" as const) : ("user" as const), content: `entry ${i}` })),
    );
    await mount("search");
    expect(fades).toEqual([]);

    // A question and its pending entry, then the pending entry goes and the answer comes.
    await settle(() => s().pushMsg({ id: "q", role: "user", content: "question" }));
    await settle(() => s().pushMsg({ id: "p", role: "pending", content: "working" }));
    await settle(() => s().removeMsg("p"));
    await settle(() => s().pushMsg({ id: "a", role: "assistant", content: "answer" }));
    expect(fades).toEqual(["question", "working", "answer"]);

    // An entry of the first run leaves: every later entry moves up a place, across run boundaries.
    fades = [];
    await settle(() => s().removeMsg("m1"));
    const expected = [...Array.from({ length: n }, (_, i) => `entry ${i}`).filter((t) => t !== "entry 1"), "question", "answer"];
    const shown = [...root.querySelectorAll("[data-testid=msg-user],[data-testid=msg-assistant]")].map((e) => e.textContent);
    expect(shown).toEqual(expected);
    expect(fades).toEqual([]);

    const list = root.querySelector<HTMLElement>("[data-testid=message-list]")!;
    await until(() => list.scrollTop > 0 && Math.abs(list.scrollTop + list.clientHeight - list.scrollHeight) < 2);
  });
});
