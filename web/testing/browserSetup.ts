import { beforeEach } from "vitest";
import { commands, userEvent } from "vitest/browser";

declare module "vitest/browser" {
  interface BrowserCommands {
    releaseInput: () => Promise<void>;
  }
}

// Every test file starts from an empty origin: nothing stored by a file that ran before it.
localStorage.clear();
sessionStorage.clear();

// And every test from a released keyboard and mouse with the pointer away from the page.
beforeEach(async () => {
  await userEvent.cleanup();
  await commands.releaseInput();
  if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
});
