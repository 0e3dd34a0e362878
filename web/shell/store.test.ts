import { describe, expect, it } from "vitest";
import { createAppStore, SLICES } from "./store";

describe("the root store", () => {
  it("has no member declared by two slices", () => {
    expect(() => createAppStore()).not.toThrow();
  });

  it("stops at start when two slices declare one member", () => {
    const slices = SLICES as Record<string, unknown>;
    slices.twin = () => ({ translating: false });
    try {
      expect(() => createAppStore()).toThrow(/"translating" is declared by both the translateRun and the twin slice/);
    } finally {
      delete slices.twin;
    }
  });

  it("gives the log ids from its clock unless the writer gives one", () => {
    const store = createAppStore({ now: () => 1234 });
    const id = store.getState().pushMsg({ role: "system", content: "a" });
    expect(id).toMatch(/^1234-0\.\d+$|^1234-0$/);
    expect(store.getState().pushMsg({ id: "mine", role: "user", content: "b" })).toBe("mine");
    store.getState().removeMsg(id);
    expect(store.getState().chatMessages).toEqual([{ id: "mine", role: "user", content: "b" }]);
  });
});
