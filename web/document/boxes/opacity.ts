// The two opacities of the text boxes and their link, as kept in local storage. The storage is
// passed in (the page's own by default) so the reading rules can be checked anywhere.
import { pageStorage, readStored, writeStored, type KeyValueStorage } from "../../shell/pageStorage";

export const BOX_OPACITY_KEY = "qorvel_box_opacity";
export const TEXT_OPACITY_KEY = "qorvel_text_opacity";
export const OPACITY_LINKED_KEY = "qorvel_opacity_linked";

export const DEFAULT_BOX_OPACITY = 0.92;
export const DEFAULT_TEXT_OPACITY = 1;

/** The stored opacity when it is a number from 0 to 1; absent, unreadable or out of range gives `fallback`. */
export function parseOpacity(stored: string | null, fallback: number): number {
  if (stored === null || stored.trim() === "") return fallback;
  const n = Number(stored);
  return Number.isFinite(n) && n >= 0 && n <= 1 ? n : fallback;
}

/** Any change is held to 0..1; a value that is not a number is refused (null). */
export function clampOpacity(value: number): number | null {
  return Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : null;
}

export interface OpacitySettings {
  boxOpacity: number;
  textOpacity: number;
  opacityLinked: boolean;
}

export function readOpacitySettings(storage: KeyValueStorage | undefined = pageStorage()): OpacitySettings {
  return {
    boxOpacity: parseOpacity(readStored(storage, BOX_OPACITY_KEY), DEFAULT_BOX_OPACITY),
    textOpacity: parseOpacity(readStored(storage, TEXT_OPACITY_KEY), DEFAULT_TEXT_OPACITY),
    opacityLinked: readStored(storage, OPACITY_LINKED_KEY) !== "false",
  };
}

/** Writes the settings that differ from `before` as texts. */
export function storeOpacitySettings(
  next: OpacitySettings,
  before: OpacitySettings,
  storage: KeyValueStorage | undefined = pageStorage(),
): void {
  if (next.boxOpacity !== before.boxOpacity) writeStored(storage, BOX_OPACITY_KEY, String(next.boxOpacity));
  if (next.textOpacity !== before.textOpacity) writeStored(storage, TEXT_OPACITY_KEY, String(next.textOpacity));
  if (next.opacityLinked !== before.opacityLinked) writeStored(storage, OPACITY_LINKED_KEY, String(next.opacityLinked));
}

/**
 * Setting one opacity: while linked the other takes the same value. Linking itself copies
 * nothing; the values meet at the next change.
 */
export function withOpacity(settings: OpacitySettings, which: "box" | "text", value: number): OpacitySettings {
  const v = clampOpacity(value);
  if (v === null) return settings;
  if (settings.opacityLinked) return { ...settings, boxOpacity: v, textOpacity: v };
  return which === "box" ? { ...settings, boxOpacity: v } : { ...settings, textOpacity: v };
}
