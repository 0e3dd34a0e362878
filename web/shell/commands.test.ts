import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { COMMAND_KINDS } from "./commands";

// The built program's own list: every name its dispatcher finds, with its kind, in table order.
const buildDir = process.env.QORVEL_BUILD_DIR ?? resolve(__dirname, "../../build");
const invokeTool = resolve(buildDir, "qorvel-invoke");

describe("the typed commands", () => {
  it("are the native command table's names and kinds, in its order", () => {
    expect(existsSync(invokeTool), `${invokeTool} is built first (scripts/build)`).toBe(true);
    const listed = execFileSync(invokeTool, ["--list"], { encoding: "utf8" })
      .trim()
      .split("\n")
      .map((line) => line.split(" "));
    expect(listed).toEqual(Object.entries(COMMAND_KINDS));
  });
});
