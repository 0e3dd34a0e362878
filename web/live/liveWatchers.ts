// What live mode follows in the root state for as long as the page lives, in both windows: the
// `boxes_active` report, the boxes shown again when new ones arrive, and the capture waiting to
// be translated.
import { invoke } from "../shell/bridge";
import type { AppState, AppStore } from "../shell/store";
import { boxesActive, clickThroughInputs, sameInputs } from "./clickThrough";

function itemCount(s: AppState): number {
  return s.currentPageId === null ? 0 : (s.pageItemsMap[s.currentPageId]?.length ?? 0);
}

/** Starts the watchers; answers their stop. Reports `boxes_active` once at once. */
export function startLiveWatchers(store: AppStore): () => void {
  const report = (active: boolean) => void invoke("set_boxes_active", { active }).catch(() => {});

  let inputs = clickThroughInputs(store.getState());
  report(boxesActive(inputs));
  let count = itemCount(store.getState());

  const stop = store.subscribe((s, before) => {
    const next = clickThroughInputs(s);
    if (!sameInputs(next, inputs)) {
      inputs = next;
      report(boxesActive(next));
    }

    const nextCount = itemCount(s);
    if (nextCount !== count) {
      count = nextCount;
      if (nextCount > 0) s.setBoxesHidden(false);
    }

    if (
      s.captureTranslateReq !== before.captureTranslateReq ||
      s.pages.length > 0 !== before.pages.length > 0 ||
      s.translating !== before.translating ||
      s.busy !== before.busy
    ) {
      s.runDueCaptureTranslate();
    }
  });
  return stop;
}
