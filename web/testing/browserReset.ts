import type { BrowserCommand } from "vitest/node";

// Runs in Node beside the test runner, against the Playwright page that hosts the test files.
// The page's pointer and keyboard outlive every test file's frame: a key held down, a button
// pressed or a pointer left over an element by one file would otherwise reach the next one.
const MODIFIERS = ["Shift", "Control", "Alt", "Meta"];
const BUTTONS = ["left", "middle", "right"] as const;

export const releaseInput: BrowserCommand<[]> = async (context) => {
  const { page } = context as unknown as { page: import("playwright").Page };
  for (const key of MODIFIERS) await page.keyboard.up(key);
  // Off the page first, so that nothing starts out hovered and the releases land on no element.
  await page.mouse.move(-100, -100);
  for (const button of BUTTONS) await page.mouse.up({ button });
};
