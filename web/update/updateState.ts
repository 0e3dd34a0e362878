// The update dialog's state as plain data: the snooze rule, the progress percentage and the
// phase machine. The dialog component only feeds it events.
import type { DownloadEvent, UpdateInfo } from "../shell/bridge";
import { readStored, writeStored, type KeyValueStorage } from "../shell/pageStorage";

export const SNOOZE_KEY = "qorvel_update_snooze_until";
export const SNOOZE_MS = 24 * 60 * 60 * 1000;
/** How long "done" is shown before the program restarts. */
export const RESTART_DELAY_MS = 800;

export type UpdatePhase = "idle" | "available" | "downloading" | "installing" | "done" | "error";

export interface UpdateProgress {
  downloaded: number;
  total: number | null;
}

export interface UpdateState {
  phase: UpdatePhase;
  update: UpdateInfo | null;
  progress: UpdateProgress;
  error: string;
}

export const INITIAL_UPDATE_STATE: UpdateState = {
  phase: "idle",
  update: null,
  progress: { downloaded: 0, total: null },
  error: "",
};

/** The end of the snooze kept in storage; anything that is not a finite number counts as none. */
export function readSnoozeUntil(storage: KeyValueStorage | undefined): number {
  const raw = readStored(storage, SNOOZE_KEY);
  if (raw === null || raw.trim() === "") return 0;
  const value = Number(raw);
  return Number.isFinite(value) ? value : 0;
}

/** True while a snooze stored earlier still holds at `now`. */
export function isSnoozed(storage: KeyValueStorage | undefined, now: number): boolean {
  return now < readSnoozeUntil(storage);
}

export function storeSnooze(storage: KeyValueStorage | undefined, now: number): void {
  // A refused storage only means the dialog may show again at the next start.
  writeStored(storage, SNOOZE_KEY, String(now + SNOOZE_MS));
}

/** The download's percentage, or null without a known, non-zero total. */
export function progressPercent(progress: UpdateProgress): number | null {
  const { downloaded, total } = progress;
  if (total === null || !Number.isFinite(total) || total === 0) return null;
  return Math.min(100, Math.round((downloaded / total) * 100));
}

export type UpdateEvent =
  | { type: "found"; update: UpdateInfo }
  | { type: "start" }
  | { type: "download"; event: DownloadEvent }
  | { type: "installed" }
  | { type: "failed"; error: string }
  /** The manual download could not be opened. */
  | { type: "openFailed"; error: string }
  | { type: "snooze" };

/** The phase machine; an event that does not fit the current phase changes nothing. */
export function updateReducer(state: UpdateState, event: UpdateEvent): UpdateState {
  switch (event.type) {
    case "found":
      return state.phase === "idle" ? { ...state, phase: "available", update: event.update } : state;
    case "start":
      if (state.phase !== "available" || state.update === null) return state;
      return { ...state, phase: "downloading", error: "", progress: { downloaded: 0, total: null } };
    case "download": {
      if (state.phase !== "downloading") return state;
      const e = event.event;
      if (e.event === "Started") {
        const length = e.data?.contentLength;
        const total = typeof length === "number" && Number.isFinite(length) ? length : null;
        return { ...state, progress: { downloaded: 0, total } };
      }
      if (e.event === "Progress") {
        const chunk = e.data?.chunkLength;
        const add = typeof chunk === "number" && Number.isFinite(chunk) ? chunk : 0;
        return { ...state, progress: { ...state.progress, downloaded: state.progress.downloaded + add } };
      }
      return { ...state, phase: "installing" };
    }
    case "installed":
      return state.phase === "downloading" || state.phase === "installing" ? { ...state, phase: "done" } : state;
    case "failed":
      return state.phase === "downloading" || state.phase === "installing"
        ? { ...state, phase: "error", error: event.error }
        : state;
    case "openFailed":
      // Only the error view has a place for the reason.
      return state.phase === "error" ? { ...state, error: event.error } : state;
    case "snooze":
      return state.phase === "available" || state.phase === "error" ? { ...state, phase: "idle" } : state;
  }
}
