// Which rows and thumbnails are drawn again when the document changes: each one draws its grip
// icon whenever it is drawn, so the icon's draws count them.
import { createElement } from "react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { setTransport } from "../../shell/bridge";
import { createAppStore, useAppStore, type AppStore } from "../../shell/store";
import { FakeTransport } from "../../testing/fakeTransport";
import { settle, unmountAll } from "../../testing/render";
import { DocumentThumbnailStrip } from "../../shell/FrameSlots";
import { deriveDocumentView } from "../model/documentOps";
import { dataUrlOf, pngBytes } from "../testing/fixtures";
import { renderInPanelColumn } from "../testing/panelColumn";
import { pointerDrag } from "../testing/pointerDrag";
import { FileList } from "./FileList";

const grips = vi.hoisted(() => ({ drawn: 0 }));
vi.mock("lucide-react", async (importOriginal) => {
  const lucide = await importOriginal<typeof import("lucide-react")>();
  return {
    ...lucide,
    GripVertical: (props: Record<string, unknown>) => {
      grips.drawn += 1;
      return createElement(lucide.GripVertical, props);
    },
  };
});

let store: AppStore;
let root: HTMLElement;
const s = () => store.getState();
const all = (id: string) => [...root.querySelectorAll<HTMLElement>(`[data-testid="${id}"]`)];

/** The file list as the work panel shows it: drawn again on every change of the store. */
function ConnectedFileList() {
  const state = useAppStore((st) => st);
  return (
    <FileList
      uploadedFiles={state.uploadedFiles}
      activeFileId={deriveDocumentView(state).activeFileId}
      disabled={false}
      onDeleteFiles={(ids) => state.handleDeleteFiles(ids)}
      onReorderFiles={(a, b) => state.handleReorderFiles(a, b)}
      onNavigateToFile={(id) => state.handleNavigateToFile(id)}
    />
  );
}

async function mount(children: React.ReactNode) {
  root = await renderInPanelColumn(store, children);
}

async function addImages(count: number) {
  const dataUrl = await dataUrlOf(await pngBytes(30, 40), "image/png");
  for (let i = 1; i <= count; i++) await settle(() => s().handleImageLoaded(dataUrl, 30, 40, `f${i}`));
}

beforeEach(() => {
  setTransport(new FakeTransport());
  store = createAppStore();
  grips.drawn = 0;
});

afterEach(unmountAll);

it("file list: a change elsewhere in the store draws no row again, a click only the rows it changes", async () => {
  await addImages(3);
  await mount(<ConnectedFileList />);
  expect(all("file-row")).toHaveLength(3);
  grips.drawn = 0;

  await settle(() => s().setViewerMode("grid"));
  await settle(() => store.setState({ showSidebar: !s().showSidebar }));
  expect(grips.drawn).toBe(0);

  // row 3 is active (the last file loaded): a plain click on row 1 changes rows 1 and 3
  await settle(() => userEvent.click(all("file-row")[0]!));
  expect(all("file-row").map((r) => [r.dataset.active, r.dataset.selected])).toEqual([
    ["true", "true"],
    ["false", "false"],
    ["false", "false"],
  ]);
  expect(grips.drawn).toBe(2);

  // and the rows still drag
  await pointerDrag(all("file-grip")[0]!, all("file-row")[2]!);
  await settle();
  expect(s().uploadedFiles.map((f) => f.name)).toEqual(["f2", "f3", "f1"]);
});

it("strip: a new current page draws again only the two thumbnails concerned", async () => {
  await addImages(20);
  await settle(() => s().setCurrentPageId(s().pages[0]!.id));
  await mount(<DocumentThumbnailStrip />);
  await vi.waitFor(() => expect(all("thumb-picture")).toHaveLength(20), { timeout: 15_000 });
  await settle();
  grips.drawn = 0;

  await settle(() => userEvent.click(all("thumb")[1]!));
  expect(all("thumb").map((t) => t.dataset.current).indexOf("true")).toBe(1);
  expect(grips.drawn).toBe(2);
});
