import { describe, expect, it } from "vitest";
import { displayedMessages } from "./displayedMessages";
import { createShownParts } from "./shownParts";
import type { ChatMessage } from "./logSlice";

const m = (id: string, role: ChatMessage["role"]): ChatMessage => ({ id, role, content: id });
const ids = (list: readonly ChatMessage[]) => list.map((x) => x.id);

const log = [m("s1", "system"), m("u1", "user"), m("a1", "assistant"), m("s2", "system"), m("u2", "user"), m("p2", "pending"), m("s3", "system")];

describe("displayedMessages", () => {
  it.each([
    ["search", "normal", log, ["u2", "p2", "s3"]],
    ["search", "advanced", log, ids(log)],
    ["translate", "normal", log, ids(log)],
    ["translate", "advanced", log, ids(log)],
    ["search", "normal", [m("s1", "system"), m("p1", "pending"), m("s2", "system"), m("p2", "pending")], ["p1", "p2"]],
    ["search", "normal", [m("s1", "system")], []],
    ["search", "normal", [], []],
    ["search", "normal", [m("u1", "user"), m("s1", "system")], ["u1", "s1"]],
  ] as const)("%s mode, %s kind", (mode, kind, input, expected) => {
    expect(ids(displayedMessages(input, mode, kind))).toEqual(expected);
  });

  it("keeps the log's identity when it shows all of it", () => {
    expect(displayedMessages(log, "translate", "normal")).toBe(log);
    const fromFirstQuestion = [m("u1", "user"), m("s1", "system")];
    expect(displayedMessages(fromFirstQuestion, "search", "normal")).toBe(fromFirstQuestion);
  });
});

describe("shown parts", () => {
  it("splits list entries from log lines in order", () => {
    const split = createShownParts();
    const parts = split(log);
    expect(ids(parts.entries)).toEqual(["u1", "a1", "u2", "p2"]);
    expect(ids(parts.systemLines)).toEqual(["s1", "s2", "s3"]);
  });

  it("an appended line leaves the list entries as they were, and the other way round", () => {
    const split = createShownParts();
    const first = split(log);
    const s4 = m("s4", "system");
    const withLine = split([...log, s4]);
    expect(withLine.entries).toBe(first.entries);
    expect(ids(withLine.systemLines)).toEqual(["s1", "s2", "s3", "s4"]);
    const withAnswer = split([...log, s4, m("a2", "assistant")]);
    expect(withAnswer.systemLines).toBe(withLine.systemLines);
    expect(ids(withAnswer.entries)).toEqual(["u1", "a1", "u2", "p2", "a2"]);
  });

  it("starts over when an entry is removed or replaced", () => {
    const split = createShownParts();
    split(log);
    const withoutPending = split(log.filter((x) => x.id !== "p2"));
    expect(ids(withoutPending.entries)).toEqual(["u1", "a1", "u2"]);
    const replaced = split([m("u9", "user"), m("s9", "system")]);
    expect(ids(replaced.entries)).toEqual(["u9"]);
    expect(ids(replaced.systemLines)).toEqual(["s9"]);
    // the same length with another entry in the middle is no extension either
    const a = [m("x", "user"), m("y", "system")];
    split(a);
    expect(ids(split([a[0]!, m("z", "assistant")]).systemLines)).toEqual([]);
  });
});
