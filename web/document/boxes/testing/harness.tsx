// Draws the boxes of one page, at a given scale, over the real root store, the way the viewer does.
import { createAppStore, AppStoreProvider, useAppStore, type AppStore } from "../../../shell/store";
import { I18nProvider } from "../../../shell/I18nContext";
import type { LangCode } from "../../../shell/i18n";
import { render } from "../../../testing/render";
import type { DocPage, PageItem } from "../../model/records";
import { ItemKeys } from "../ItemKeys";
import { ItemLayer } from "../ItemLayer";

export const PAGE_ID = "page-1";

export function page(id: string): DocPage {
  return { id, fileId: "file-1", pageNumInFile: 1, source: { kind: "image", dataUrl: "" }, width: 800, height: 600 };
}

function Boxes(props: { scale: number; editItemId?: string; onStartBand?(x: number, y: number, pointerId: number, move: PointerEvent): void }) {
  const pageId = useAppStore((s) => s.currentPageId);
  if (pageId === null) return null;
  return <ItemLayer key={pageId} pageId={pageId} scale={props.scale} editingId={props.editItemId} onStartBand={props.onStartBand} />;
}

export interface Harness {
  store: AppStore;
  root: HTMLElement;
  /** The page's items now. */
  items(): PageItem[];
  box(id: string): HTMLElement | null;
  /** The time the store's clock gives; tests move it on. */
  clock: { now: number };
}

/** The store with pages `pageIds` (the first current), the first holding `items`. */
export function storeWith(items: PageItem[], pageIds = [PAGE_ID]): { store: AppStore; clock: { now: number } } {
  const clock = { now: 1_000_000 };
  const store = createAppStore({ now: () => clock.now });
  store.setState({
    uploadedFiles: [{ id: "file-1", name: "pages.png", type: "image", pageCount: pageIds.length }],
    pages: pageIds.map(page),
    currentPageId: pageIds[0]!,
    pageItemsMap: { [pageIds[0]!]: items },
  });
  return { store, clock };
}

export async function drawBoxes(
  items: PageItem[],
  options: { scale?: number; lang?: LangCode; editItemId?: string; onStartBand?(x: number, y: number, pointerId: number, move: PointerEvent): void; pageIds?: string[] } = {},
): Promise<Harness> {
  const { store, clock } = storeWith(items, options.pageIds);
  const root = await render(
    <AppStoreProvider store={store}>
      <I18nProvider uiLang={options.lang ?? "KO"} setUiLang={() => {}}>
        <ItemKeys />
        <div data-stage="" style={{ position: "absolute", left: 40, top: 60, width: 1000, height: 700, background: "#345" }}>
          <Boxes scale={options.scale ?? 1} editItemId={options.editItemId} onStartBand={options.onStartBand} />
        </div>
        <input data-testid="outside-field" style={{ position: "absolute", left: 1100, top: 10 }} />
      </I18nProvider>
    </AppStoreProvider>,
  );
  return {
    store,
    root,
    clock,
    items: () => store.getState().pageItemsMap[store.getState().currentPageId ?? ""] ?? [],
    box: (id) => root.querySelector<HTMLElement>(`[data-item-id="${id}"]`),
  };
}
