// The page in the middle of the frame: fitted and zoomed, panned, turned, drawn on with shapes,
// areas and new boxes, and swept with rubber bands that select boxes.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { useTx } from "../../shell/I18nContext";
import { useAppStore, useAppStoreApi, type AppState, type AppStore } from "../../shell/store";
import { followPointer } from "../../shell/gesture";
import { derivePagesView } from "../model/documentOps";
import type { PageItem } from "../model/records";
import {
  clampPage,
  translatedPageNumber,
  isClickBand,
  MIN_AREA,
  moveShape,
  normalizeRect,
  pageOfField,
  selectByBand,
  stageLayout,
  startShape,
  travelledFrom,
  turnPage,
  wheelZoom,
  type DraftShape,
  type Rect,
  type RubberBand,
  type Size,
} from "./geometry";
import { EmptyDropZone } from "./EmptyDropZone";
import { PageNavigation } from "./PageNavigation";
import { PagePicture } from "./PagePicture";
import { ItemLayer as ItemBoxes } from "../boxes/ItemLayer";
import { isTyping } from "../boxes/keyRules";
import { deselectAll } from "../boxes/patchRules";
import { ToolBar, ToolBarReopenButton } from "./ToolBar";
import { usePagePicture, type RenderPage } from "./usePagePicture";
import { ViewerStage } from "./ViewerStage";
import { ZoomControls } from "./ZoomControls";

const NO_AREAS: readonly Rect[] = [];
const NO_SIZE: Size = { w: 0, h: 0 };
const NO_ITEMS: PageItem[] = [];
// The viewer itself does not follow the items: only the box layer below does, so that a keystroke
// in a box renders that layer and not the page, its stage and its controls.

/** How long the click that ends a drag is ignored, and how long a toast shows. */
const CLICK_IGNORE_MS = 100;
const TOAST_MS = 1400;
const EDIT_OPEN_MS = 100;

/** The viewer's changes of the root state, through the slices' own actions. */
function viewerActions(store: AppStore) {
  const state = () => store.getState();
  return {
    setItems: (update: (items: PageItem[]) => PageItem[]) => state().setItems(update),
  };
}

/**
 * The size of the viewer's area. It is always measured, but the viewer is drawn again for a change
 * only while `followed`: without a page picture nothing in it depends on the size, and the strip
 * that slides open as a document loads would otherwise draw the viewer again in every frame of its
 * slide, while the first page is being rendered.
 */
function useAreaSize(element: HTMLElement | null, followed: boolean): Size {
  const [, setMeasured] = useState<Size>(NO_SIZE);
  const measured = useRef<Size>(NO_SIZE);
  const following = useRef(followed);
  following.current = followed;
  const measure = useRef(() => {});
  useLayoutEffect(() => {
    if (element === null) return;
    measure.current = () => {
      const w = element.clientWidth;
      const h = element.clientHeight;
      if (measured.current.w === w && measured.current.h === h) return;
      measured.current = { w, h };
      if (following.current) setMeasured(measured.current);
    };
    measure.current();
    const observer = new ResizeObserver(() => measure.current());
    observer.observe(element);
    return () => {
      observer.disconnect();
      measure.current = () => {};
    };
  }, [element]);
  // Followed again (a picture came): the area as it is now, before anything is drawn at it. The
  // observer tells of a change only at the next frame, and the area may have changed meanwhile (the
  // strip opening beside it while the page rendered).
  useLayoutEffect(() => {
    if (followed) measure.current();
  }, [followed]);
  return measured.current;
}

type Gesture =
  | { kind: "shape"; shape: DraftShape }
  | { kind: "band"; band: RubberBand }
  | { kind: "pan"; x: number; y: number; left: number; top: number };

/** A press on the page: where, with Shift or not, and by which pointer. */
interface Press {
  clientX: number;
  clientY: number;
  shiftKey: boolean;
  pointerId: number;
}

export interface DocumentViewerProps {
  /** Renders a PDF page; pdf.js unless a test holds renders back. */
  renderPage?: RenderPage;
}

/** What the viewer shows of the document: the current page's picture and its place. */
function viewerPageView(s: AppState) {
  const view = derivePagesView(s);
  return {
    pageId: view.currentPage?.id ?? null,
    imageData: view.imageData,
    imageW: view.imageSize.w,
    imageH: view.imageSize.h,
    pdfDoc: view.pdfDoc,
    pageIndex: view.pageIndex,
    globalPageIndex: view.globalPageIndex,
    total: s.pages.length,
  };
}

export function DocumentViewer({ renderPage }: DocumentViewerProps) {
  const tx = useTx();
  const store = useAppStoreApi();
  const actions = useMemo(() => viewerActions(store), [store]);

  // The current page's picture and place, not the page list: a keystroke in a box must not draw the
  // viewer again, and handlers of an earlier render (React keeps one) must not hold a cleared
  // document's pages.
  const view = useAppStore(useShallow(viewerPageView));
  const imageSize = useMemo(() => ({ w: view.imageW, h: view.imageH }), [view.imageW, view.imageH]);
  const s = useAppStore(
    useShallow((state) => {
      const p = state;
      return {
        mode: p.mode,
        translating: p.translating,
        drawTool: p.drawTool,
        setDrawTool: p.setDrawTool,
        regions: p.regions,
        setRegions: p.setRegions,
        partialMode: p.partialRetranslateMode,
        areas: p.retranslateAreas,
        addRetranslateArea: p.addRetranslateArea,
        removeRetranslateArea: p.removeRetranslateArea,
        translatedDoc: p.pdfProcessMode === "text" ? (p.translatedPdfDoc ?? null) : null,
        preparing: p.pdfTextPreviewPreparing === true,
        capturing: p.capturing,
        captureHideBoxes: p.captureHideBoxes,
        boxesHidden: p.boxesHidden,
        live: p.scanOn || p.isDockingEnabled,
        zoom: p.zoom,
        setZoom: p.setZoom,
        showSidebar: p.showSidebar,
        toggleSidebar: p.toggleSidebar,
        showShapeToolbar: p.showShapeToolbar,
        setShowShapeToolbar: p.setShowShapeToolbar,
        extractToolMode: p.extractToolMode,
        setGlobalPageIndex: p.setGlobalPageIndex,
        handlePdfLoaded: p.handlePdfLoaded,
        handleImageLoaded: p.handleImageLoaded,
      };
    }),
  );

  // The page shown inside a translated PDF: set when one first shows, kept while it is replaced.
  const [translatedPage, setTranslatedPage] = useState<number | null>(null);
  const translatedCount = s.translatedDoc?.numPages ?? null;
  useEffect(() => {
    setTranslatedPage((n) => translatedPageNumber(n, view.pageIndex, translatedCount));
    // Only a change of the translated document moves n; page changes meanwhile do not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [s.translatedDoc]);
  const n = translatedPageNumber(translatedPage, view.pageIndex, translatedCount);

  const picture = usePagePicture(
    s.translatedDoc !== null
      ? { imageData: null, imageSize, pdfDoc: s.translatedDoc, pageNum: n ?? 1 }
      : { imageData: view.imageData, imageSize, pdfDoc: view.pdfDoc, pageNum: view.pageIndex },
    renderPage,
  );

  const [root, setRoot] = useState<HTMLDivElement | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const stageBox = useRef<HTMLDivElement>(null);
  const area = useAreaSize(root, picture.pageSize !== null || s.live);
  const layout = stageLayout(area, picture.pageSize, s.zoom, s.live);
  const pictureShown = picture.picture !== null && picture.pageSize !== null && !s.live;

  const [draft, setDraft] = useState<DraftShape | null>(null);
  const [band, setBand] = useState<RubberBand | null>(null);
  const [panning, setPanning] = useState(false);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [toast, setToast] = useState<string | null>(null);
  // Set when a drag ends, so that the click the engine sends with the release is not taken as a
  // background click. Cleared 100 ms later: that timer cannot run before the click is handled.
  const ignoreClick = useRef(false);
  const ignoreTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const gesture = useRef<Gesture | null>(null);
  // Ends the press followed now, if any, as lost.
  const endFollow = useRef<(() => void) | null>(null);
  const scaleRef = useRef(1);
  scaleRef.current = layout?.scale ?? 1;

  const editOpened = useCallback(() => setEditingId(null), []);

  const toastTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const showToast = useCallback((text: string) => {
    clearTimeout(toastTimer.current);
    setToast(text);
    toastTimer.current = setTimeout(() => setToast(null), TOAST_MS);
  }, []);
  useEffect(
    () => () => {
      clearTimeout(toastTimer.current);
      clearTimeout(ignoreTimer.current);
      endFollow.current?.();
    },
    [],
  );

  // Page turning: inside the translated PDF while one is on display, else through all pages.
  const total = translatedCount ?? view.total;
  const position = n ?? view.globalPageIndex;
  const turn = useCallback(
    (direction: -1 | 1) => {
      const result = turnPage(position, total, direction, s.translating);
      if (result.kind === "toast") {
        showToast(
          result.which === "first"
            ? tx("첫번째 페이지 입니다", "First page", "最初のページです")
            : tx("마지막 페이지 입니다", "Last page", "最後のページです"),
        );
      } else if (result.kind === "go") {
        if (translatedCount !== null) setTranslatedPage(result.to);
        else s.setGlobalPageIndex(result.to);
      }
    },
    [position, total, s.translating, s.setGlobalPageIndex, translatedCount, showToast, tx],
  );
  const goTo = (typed: number) => {
    const page = pageOfField(typed);
    if (translatedCount !== null) setTranslatedPage(clampPage(page, translatedCount));
    else s.setGlobalPageIndex(page);
  };

  // Left and Right turn pages while the current page is a PDF page, unless the user is typing.
  const isPdfPage = view.pdfDoc !== null;
  useEffect(() => {
    if (!isPdfPage) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
      if (isTyping(e)) return;
      e.preventDefault();
      turn(e.key === "ArrowLeft" ? -1 : 1);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [isPdfPage, turn]);

  // Ctrl or Cmd with the wheel zooms; the page does not scroll. Without them the wheel scrolls.
  useEffect(() => {
    if (root === null) return;
    const onWheel = (e: WheelEvent) => {
      if (!(e.ctrlKey || e.metaKey)) return;
      e.preventDefault();
      const state = store.getState();
      state.setZoom(wheelZoom(state.zoom, e.deltaY));
    };
    root.addEventListener("wheel", onWheel, { passive: false });
    return () => root.removeEventListener("wheel", onWheel);
  }, [root, store]);

  const pointOf = (e: { clientX: number; clientY: number }) => {
    const rect = stageBox.current?.getBoundingClientRect();
    const scale = scaleRef.current;
    return { x: (e.clientX - (rect?.left ?? 0)) / scale, y: (e.clientY - (rect?.top ?? 0)) / scale };
  };

  const ignoreClickAWhile = () => {
    ignoreClick.current = true;
    clearTimeout(ignoreTimer.current);
    ignoreTimer.current = setTimeout(() => (ignoreClick.current = false), CLICK_IGNORE_MS);
  };

  const endGesture = (g: Gesture) => {
    ignoreClickAWhile();
    if (g.kind === "pan") {
      setPanning(false);
      return;
    }
    if (g.kind === "shape") {
      setDraft(null);
      store.getState().addShape(g.shape);
      return;
    }
    setBand(null);
    const rect = normalizeRect(g.band);
    const state = store.getState();
    if (g.band.mode === "area") {
      if (rect.w >= MIN_AREA && rect.h >= MIN_AREA) state.addRetranslateArea(rect);
    } else if (g.band.mode === "rect") {
      const made = state.addToolBox(rect);
      if (made !== null) setEditingId(made);
    } else if (isClickBand(rect)) {
      actions.setItems(deselectAll);
    } else {
      actions.setItems((items) => selectByBand(items, rect, g.band.additive));
    }
  };

  /** What a gesture shows while it runs goes; nothing of it is added. */
  const dropGesture = (g: Gesture) => {
    if (g.kind === "pan") setPanning(false);
    else if (g.kind === "shape") setDraft(null);
    else setBand(null);
  };

  /**
   * Follows a gesture's moves and its end on the whole window, the pointer captured by `element`;
   * gives the move handler. The release finishes it; Escape, a cancelled pointer or a lost window
   * drop it (Escape also puts a pan back where it started).
   */
  const follow = (g: Gesture, element: Element | null, pointerId: number) => {
    gesture.current = g;
    const onMove = (e: PointerEvent) => {
      const current = gesture.current;
      if (current === null) return;
      if (current.kind === "pan") {
        const el = scroller.current;
        if (el === null) return;
        el.scrollLeft = current.left - (e.clientX - current.x);
        el.scrollTop = current.top - (e.clientY - current.y);
        return;
      }
      const p = pointOf(e);
      if (current.kind === "shape") {
        current.shape = moveShape(current.shape, p.x, p.y);
        setDraft(current.shape);
      } else {
        current.band = { ...current.band, w: p.x - current.band.x, h: p.y - current.band.y };
        setBand(current.band);
      }
    };
    const take = () => {
      const current = gesture.current;
      gesture.current = null;
      endFollow.current = null;
      return current;
    };
    endFollow.current = followPointer(element, pointerId, {
      noSelection: true,
      move: onMove,
      up: () => {
        const current = take();
        if (current !== null) endGesture(current);
      },
      escape: () => {
        const current = take();
        if (current === null) return;
        dropGesture(current);
        if (current.kind === "pan" && scroller.current !== null) {
          scroller.current.scrollLeft = current.left;
          scroller.current.scrollTop = current.top;
        }
        // The release still to come is no background click.
        ignoreClick.current = true;
        clearTimeout(ignoreTimer.current);
        endFollow.current = followPointer(element, pointerId, {
          noSelection: true,
          move: () => {},
          up: () => {
            endFollow.current = null;
            ignoreClickAWhile();
          },
          lost: () => {
            endFollow.current = null;
            ignoreClick.current = false;
          },
        });
      },
      lost: () => {
        const current = take();
        if (current !== null) dropGesture(current);
      },
    });
    return onMove;
  };

  const onRootPointerDownCapture = (e: React.PointerEvent) => {
    if (e.button !== 0 || !(e.ctrlKey || e.metaKey) || s.mode === "search" || gesture.current !== null) return;
    const el = scroller.current;
    if (el === null) return;
    e.stopPropagation();
    setPanning(true);
    follow({ kind: "pan", x: e.clientX, y: e.clientY, left: el.scrollLeft, top: el.scrollTop }, e.currentTarget, e.pointerId);
  };

  // The mouse press of a pan keeps the focus where it is and reaches nothing beneath.
  const onRootMouseDownCapture = (e: React.MouseEvent) => {
    if (gesture.current?.kind !== "pan") return;
    e.preventDefault();
    e.stopPropagation();
  };

  /** Starts what a press on the stage starts; gives its move handler, if any. */
  const startStageGesture = (at: Press) => {
    const { x, y } = pointOf(at);
    const element = stageBox.current;
    if (s.mode === "search") {
      if (s.drawTool === "select") return null;
      const shape = startShape(s.drawTool, x, y);
      setDraft(shape);
      return follow({ kind: "shape", shape }, element, at.pointerId);
    }
    const mode = s.partialMode ? "area" : s.extractToolMode === "box" ? "rect" : "select";
    const started: RubberBand = { x, y, w: 0, h: 0, mode, additive: mode === "select" && at.shiftKey };
    setBand(started);
    return follow({ kind: "band", band: started }, element, at.pointerId);
  };

  // The press keeps its default, so that it ends the editing of a field like a press anywhere
  // else; what it must not start, a text selection, is refused while the gesture runs.
  const onStagePointerDown = (e: React.PointerEvent) => {
    if (e.button !== 0 || layout === null || gesture.current !== null) return;
    startStageGesture(e);
  };

  // The page-turn zones lie over the page. A press on one of them that lands on the page and then
  // travels starts, at the press, what a press on the page starts; without travel it stays the
  // zone's click.
  const onPressThroughZone = (e: React.PointerEvent) => {
    if (e.button !== 0 || layout === null || gesture.current !== null) return;
    const rect = stageBox.current?.getBoundingClientRect();
    if (rect === undefined) return;
    if (e.clientX < rect.left || e.clientX > rect.right || e.clientY < rect.top || e.clientY > rect.bottom) return;
    const press: Press = { clientX: e.clientX, clientY: e.clientY, shiftKey: e.shiftKey, pointerId: e.pointerId };
    endFollow.current?.();
    // Not captured: the zone under the pointer still shows its hover.
    const stop = followPointer(null, e.pointerId, {
      noSelection: true,
      move: (m) => {
        if (!travelledFrom({ x: press.clientX, y: press.clientY }, { x: m.clientX, y: m.clientY })) return;
        stop();
        if (gesture.current === null) startStageGesture(press)?.(m);
      },
      up: () => {
        if (endFollow.current === stop) endFollow.current = null;
      },
      lost: () => {
        if (endFollow.current === stop) endFollow.current = null;
      },
    });
    endFollow.current = stop;
  };

  // A Shift press on a box that travels starts an additive band at the press; the move that
  // travelled is its first reach, as a release right after it selects what that reach touches.
  const startBoxBand = (clientX: number, clientY: number, pointerId: number, move: PointerEvent) => {
    if (layout === null || gesture.current !== null) return;
    const { x, y } = pointOf({ clientX, clientY });
    const started: RubberBand = { x, y, w: 0, h: 0, mode: "select", additive: true };
    setBand(started);
    follow({ kind: "band", band: started }, stageBox.current, pointerId)(move);
  };

  // A click on the background or on the page outside the boxes deselects every box.
  const onBackgroundClick = () => {
    if (ignoreClick.current) return;
    actions.setItems(deselectAll);
  };

  const boxesShown =
    !s.boxesHidden && !(s.capturing && s.captureHideBoxes) && s.translatedDoc === null && !s.preparing && view.pageId !== null;
  const emptyState = picture.picture === null && !picture.rendering && picture.pageSize === null;
  const accepting = view.pageId === null && !s.live && !s.translating;
  const renderBadgeShown = picture.rendering && picture.picture === null;
  const cursor = panning ? "grabbing" : pictureShown && s.mode !== "search" ? "grab" : "default";

  return (
    <div
      ref={setRoot}
      id="document-viewer"
      data-testid="document-viewer"
      className="absolute inset-0 overflow-hidden"
      style={{ backgroundColor: s.live ? "transparent" : "#0f1216", cursor }}
      onPointerDownCapture={onRootPointerDownCapture}
      onMouseDownCapture={onRootMouseDownCapture}
    >
      <div ref={scroller} data-testid="viewer-scroll" className="absolute inset-0 overflow-auto" onClick={onBackgroundClick}>
        <div className="flex min-h-full min-w-full items-center justify-center" style={{ width: "max-content" }}>
          {layout !== null && (
            <div
              ref={stageBox}
              data-testid="viewer-stage"
              data-scale={layout.scale}
              className="relative shrink-0"
              style={{ width: layout.width, height: layout.height, cursor: "crosshair" }}
              onPointerDown={onStagePointerDown}
            >
              <PagePicture picture={s.live ? null : picture.picture} width={layout.width} height={layout.height} scroller={scroller} />
              <ViewerStage
                width={layout.width}
                height={layout.height}
                scale={layout.scale}
                scroller={scroller}
                stageBox={stageBox}
                regions={s.regions}
                draft={draft}
                band={band}
                areas={s.partialMode ? s.areas : NO_AREAS}
              />
              {boxesShown && (
                <PageBoxes
                  pageId={view.pageId!}
                  scale={layout.scale}
                  editingId={editingId}
                  onEditOpened={editOpened}
                  onStartBand={startBoxBand}
                />
              )}
              {s.partialMode &&
                s.areas.map((a) => (
                  <button
                    key={a.id}
                    type="button"
                    title="이 영역 제거"
                    aria-label="이 영역 제거"
                    className="absolute z-10 flex h-[22px] w-[22px] -translate-x-1/2 -translate-y-1/2 items-center justify-center rounded-full border-2 border-white text-[12px] font-bold leading-none text-white"
                    style={{ left: (a.x + a.w) * layout.scale, top: a.y * layout.scale, background: "rgba(220,38,38,0.95)" }}
                    onPointerDown={(e) => e.stopPropagation()}
                    onClick={(e) => {
                      e.stopPropagation();
                      s.removeRetranslateArea(a.id);
                    }}
                  >
                    ×
                  </button>
                ))}
            </div>
          )}
        </div>
      </div>

      {emptyState && (
        <EmptyDropZone
          accepting={accepting}
          live={s.live}
          handlePdfLoaded={s.handlePdfLoaded}
          handleImageLoaded={s.handleImageLoaded}
        />
      )}

      {/* Laid out while hidden, from the viewer's start: the first layout of its text has the engine
          look up a font for its script, some 20-30 ms in WebKitGTK, which would otherwise fall on
          the frames in which a PDF's first page is being rendered. */}
      <div
        data-testid={renderBadgeShown ? "render-badge" : undefined}
        aria-hidden={!renderBadgeShown}
        className="pointer-events-none absolute inset-0 z-10 flex items-center justify-center"
        style={{ visibility: renderBadgeShown ? "visible" : "hidden" }}
      >
        <span className="rounded-lg bg-black/60 px-3 py-1.5 text-sm text-slate-200">
          {tx("페이지 렌더링 중...", "Rendering page...", "ページレンダリング中…")}
        </span>
      </div>

      {/* Laid out, hidden, while there is no picture, for the same reason as the badge: the first
          layout of its figures (tabular) costs the engine some 20 ms, which would otherwise fall
          on the commit that shows a loaded PDF's first page. A new one is put up when it shows and
          when it hides, so that nothing begun in one (an edit of the field) carries over. */}
      {!s.capturing && (
        <ZoomControls
          key={pictureShown ? "shown" : "hidden"}
          hidden={!pictureShown}
          zoom={s.zoom}
          setZoom={s.setZoom}
          canToggleSidebar={view.total > 1}
          showSidebar={s.showSidebar}
          toggleSidebar={s.toggleSidebar}
        />
      )}

      {(s.translating || s.preparing) && !s.capturing && (
        <div
          data-testid="busy-badge"
          className="pointer-events-none absolute left-[12px] top-[56px] z-30 flex items-center gap-2 rounded-lg px-3 py-1.5 text-xs font-medium text-white shadow-lg"
          style={{ background: "rgba(124,58,237,0.9)" }}
        >
          <span className="h-3 w-3 animate-spin rounded-full border-2 border-white/40 border-t-white" />
          {tx("처리 중...", "Processing...", "処理中…")}
        </div>
      )}

      {s.mode === "search" &&
        !s.capturing &&
        (s.showShapeToolbar ? (
          <ToolBar
            tool={s.drawTool}
            setTool={s.setDrawTool}
            onClear={() => s.setRegions([])}
            disabled={!pictureShown && !s.live}
            onHide={() => s.setShowShapeToolbar(false)}
          />
        ) : (
          <ToolBarReopenButton onShow={() => s.setShowShapeToolbar(true)} />
        ))}

      {!s.capturing && (
        <PageNavigation
          position={position}
          total={total}
          translating={s.translating}
          pillAlways={s.translatedDoc !== null}
          toast={toast}
          onPrev={() => turn(-1)}
          onNext={() => turn(1)}
          onGoTo={goTo}
          onPressThrough={onPressThroughZone}
        />
      )}
    </div>
  );
}

/** The boxes of the shown page. */
function PageBoxes(props: {
  pageId: string;
  scale: number;
  editingId: string | null;
  onEditOpened(): void;
  onStartBand(clientX: number, clientY: number, pointerId: number, move: PointerEvent): void;
}) {
  const { pageId, editingId, onEditOpened } = props;
  // The box just drawn opens for typing; the request is dropped shortly after the box is shown.
  const editShown = useAppStore(
    (state) => editingId !== null && (state.pageItemsMap[pageId] ?? NO_ITEMS).some((item) => item.id === editingId),
  );
  useEffect(() => {
    if (!editShown) return;
    const timer = setTimeout(onEditOpened, EDIT_OPEN_MS);
    return () => clearTimeout(timer);
  }, [editShown, onEditOpened]);
  return <ItemBoxes pageId={pageId} scale={props.scale} editingId={editingId} onStartBand={props.onStartBand} />;
}

/** The viewer in the frame's centre while the viewer mode is "single"; the page grid has it otherwise. */
export function DocumentViewerSlot() {
  const single = useAppStore((state) => state.viewerMode === "single");
  return single ? <DocumentViewer /> : null;
}
