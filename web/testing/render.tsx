import "../styles.css";
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";

// React only batches updates inside act() when told it runs in a test environment.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const mounted: Root[] = [];

/** Draws a tree into a fresh element of the real page and waits until React has committed it. */
export async function render(node: ReactNode): Promise<HTMLElement> {
  const container = document.createElement("div");
  container.style.height = "100%";
  document.body.appendChild(container);
  const root = createRoot(container);
  mounted.push(root);
  await act(async () => root.render(node));
  return container;
}

export async function unmountAll(): Promise<void> {
  for (const root of mounted.splice(0)) await act(async () => root.unmount());
  document.body.replaceChildren();
}

/** Runs `action` (if any), lets pending promises (fake answers) settle and React apply what they set. */
export async function settle(action?: () => unknown): Promise<void> {
  await act(async () => {
    await action?.();
    await new Promise((r) => setTimeout(r, 0));
  });
}
