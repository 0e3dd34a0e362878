import { afterEach, beforeEach, expect, it } from "vitest";
import { userEvent } from "vitest/browser";
import { setTransport } from "../../shell/bridge";
import { I18nProvider } from "../../shell/I18nContext";
import { AppStoreProvider, createAppStore, type AppStore } from "../../shell/store";
import { FakeTransport } from "../../testing/fakeTransport";
import { render, settle, unmountAll } from "../../testing/render";
import { DocumentThumbnailStrip } from "../../shell/FrameSlots";
import { openPdfDocument } from "../load/pdfDocument";
import { pdfBytes } from "../testing/fixtures";

let store: AppStore;

beforeEach(() => {
  setTransport(new FakeTransport());
  store = createAppStore();
});

afterEach(unmountAll);

/** The strip alone, in a column of the viewer's height, over the test's store. */
function renderStrip() {
  return render(
    <AppStoreProvider store={store}>
      <I18nProvider uiLang="KO" setUiLang={() => {}}>
        <div style={{ height: 700, display: "flex" }}>
          <DocumentThumbnailStrip />
        </div>
      </I18nProvider>
    </AppStoreProvider>,
  );
}

/** Waits `ms` inside act(), so that what the strip draws meanwhile is applied. */
const pause = (ms: number) => settle(() => new Promise((r) => setTimeout(r, ms)));

it("fills a 300-page PDF's thumbnails one by one while clicks still work", { timeout: 120_000 }, async () => {
  const doc = await openPdfDocument(await pdfBytes(300));
  await settle(() => store.getState().handlePdfLoaded(doc, "big.pdf"));
  const root = await renderStrip();
  const filled = () => root.querySelectorAll("[data-testid=thumb-picture]").length;
  const seen = new Set<number>();
  const position = () => store.getState().pages.findIndex((p) => p.id === store.getState().currentPageId) + 1;

  // while the strip is still filling, the next button moves on at once
  while (filled() < 5) await pause(20);
  await settle(() => userEvent.click(root.querySelector("[data-testid=strip-next]")!));
  expect(position()).toBe(2);
  expect(filled()).toBeLessThan(300);

  while (filled() < 300) {
    seen.add(filled());
    await pause(50);
  }
  // the pictures arrived in many steps, not all at the end
  expect(seen.size).toBeGreaterThan(10);
});

it("puts up a long strip's first thumbnails, waiting with their placeholder, before any picture is in", { timeout: 120_000 }, async () => {
  const doc = await openPdfDocument(await pdfBytes(60));
  // Page 1 is held back, so no picture can come before the check.
  let release: () => void = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  const getPage = doc.getPage.bind(doc);
  doc.getPage = async (n: number) => {
    if (n === 1) await held;
    return getPage(n);
  };
  await settle(() => store.getState().handlePdfLoaded(doc, "long.pdf"));
  const root = await renderStrip();
  const thumbs = () => [...root.querySelectorAll<HTMLElement>("[data-testid=thumb]")];
  while (thumbs().length === 0) await pause(20);
  expect(root.querySelector("[data-testid=thumb-picture]")).toBeNull();
  // In page order from the first, each with its placeholder and its number.
  expect(thumbs().map((t) => t.textContent)).toEqual(thumbs().map((_, i) => `…${i + 1}`));
  release();
  while (root.querySelectorAll("[data-testid=thumb-picture]").length < 60) await pause(50);
  expect(root.querySelectorAll("[data-testid=thumb-picture]").length).toBe(60);
  await doc.destroy();
});
