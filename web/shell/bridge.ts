// The one module that knows how the page talks to the native shell. Everything else calls the
// functions below; tests install a transport of their own with setTransport().
import type { CommandAnswer, CommandArgsOf, CommandName } from "./commands";
import { errorText } from "./errorText";

export type CommandArgs = Record<string, unknown>;
export type EventHandler = (payload: unknown) => void;
export type Unlisten = () => void;

/** What the page needs of the native side. */
export interface Transport {
  /** Sends a command or shell operation; resolves with its answer, rejects with its failure. */
  invoke(name: string, args: CommandArgs): Promise<unknown>;
  /** The label of the window the page runs in; throws when it cannot be read. */
  windowLabel(): string;
  /** Registers a page-side handler for an event the shell dispatches into the page. */
  addListener(event: string, handler: EventHandler): Unlisten;
}

interface NativeHost {
  label: string;
  /** The page's share of the program's settings, frozen at document start. */
  settings?: unknown;
  invoke(cmd: string, args: CommandArgs): Promise<unknown>;
  listeners: Map<string, Set<EventHandler>>;
  dispatch(event: string, payload: unknown): void;
}

declare global {
  interface Window {
    __QORVEL__?: NativeHost;
    /** Offered by the program's page process: asks it for a full collection of the page's heap. */
    __qorvelReleaseMemory?: () => void;
  }
}

function nativeHost(): NativeHost {
  const host = typeof window === "undefined" ? undefined : window.__QORVEL__;
  if (host === undefined) throw new Error("native shell not available");
  return host;
}

/** The transport installed by the shell's start-of-document script. */
export const nativeTransport: Transport = {
  invoke(name, args) {
    try {
      return nativeHost().invoke(name, args);
    } catch (e) {
      return Promise.reject(e);
    }
  },
  windowLabel() {
    const label = nativeHost().label;
    if (typeof label !== "string") throw new Error("window label not available");
    return label;
  },
  addListener(event, handler) {
    const { listeners } = nativeHost();
    let set = listeners.get(event);
    if (set === undefined) {
      set = new Set();
      listeners.set(event, set);
    }
    set.add(handler);
    return () => {
      const current = listeners.get(event);
      current?.delete(handler);
      if (current?.size === 0) listeners.delete(event);
    };
  },
};

let transport: Transport = nativeTransport;

/** Replaces the transport (tests); returns the one it replaced. */
export function setTransport(next: Transport): Transport {
  const previous = transport;
  transport = next;
  return previous;
}

/** Sends a command or shell operation by name; rejects with the error text as a string. */
async function call<T>(name: string, args: CommandArgs = {}): Promise<T> {
  try {
    return (await transport.invoke(name, args)) as T;
  } catch (reason) {
    throw errorText(reason);
  }
}

/** The arguments of a command; may be left out when none is required. */
type ArgsParam<N extends CommandName> = object extends CommandArgsOf<N> ? [args?: CommandArgsOf<N>] : [args: CommandArgsOf<N>];

/** Calls a command; resolves with its JSON answer, rejects with its error text as a string. */
export function invoke<N extends CommandName>(name: N, ...args: ArgsParam<N>): Promise<CommandAnswer<N>> {
  return call<CommandAnswer<N>>(name, (args[0] ?? {}) as CommandArgs);
}

/** Fires a command whose failure does not matter to the caller (logged to the console). */
export function report<N extends CommandName>(name: N, ...args: ArgsParam<N>): void {
  invoke(name, ...args).catch((text: unknown) => console.warn(`[bridge] ${name} failed: ${String(text)}`));
}

/**
 * Asks the page process to collect the page's heap in full, soon, and give what it frees back to
 * the system. The engine collects as the page allocates, not when the page lets go, so without it
 * a closed long document stays in memory. Does nothing outside the program.
 */
export function releasePageMemory(): void {
  if (typeof window !== "undefined") window.__qorvelReleaseMemory?.();
}

/** The settings the program handed to the page, or undefined outside the program. */
export function hostSettings(): unknown {
  return typeof window === "undefined" ? undefined : window.__QORVEL__?.settings;
}

/** The label of the current window ("main", "overlay"); rejects when it cannot be read. */
export async function currentWindowLabel(): Promise<string> {
  try {
    return transport.windowLabel();
  } catch (reason) {
    throw errorText(reason);
  }
}

// ---- shell operations ----

export function appVersion(): Promise<string> {
  return call<string>("shell:app.version");
}

export function openUrl(url: string): Promise<void> {
  return call<void>("shell:opener.open_url", { url });
}

export function restartApp(): Promise<void> {
  return call<void>("shell:process.restart");
}

export function exitApp(code: number): Promise<void> {
  return call<void>("shell:process.exit", { code });
}

export function isMaximized(): Promise<boolean> {
  return call<boolean>("shell:window.is_maximized");
}

export function startDragging(): Promise<void> {
  return call<void>("shell:window.start_dragging");
}

export function toggleMaximize(): Promise<void> {
  return call<void>("shell:window.toggle_maximize");
}

/**
 * Listens to an event from the shell. The handler is registered in the page at once; the shell is
 * told too, and a refusal there removes the handler again and rejects.
 */
export async function listen(event: string, handler: EventHandler): Promise<Unlisten> {
  const remove = transport.addListener(event, handler);
  try {
    await call("shell:event.listen", { event });
  } catch (text) {
    remove();
    throw text;
  }
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    remove();
    call("shell:event.unlisten", { event }).catch(() => {});
  };
}

export const DEEP_LINK_EVENT = "deep-link://new-url";

/** Calls `handler` with the URLs of every deep link the shell hands to this page. */
export function onDeepLink(handler: (urls: string[]) => void): Promise<Unlisten> {
  return listen(DEEP_LINK_EVENT, (payload) => {
    if (Array.isArray(payload)) handler(payload.filter((u): u is string => typeof u === "string"));
  });
}

// ---- updates ----

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  date: string | null;
  /** Release notes. */
  body: string | null;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export const UPDATE_PROGRESS_EVENT = "updater://download-progress";

/** Asks the update feed for a newer version; null when the program is up to date. */
export async function checkForUpdate(): Promise<UpdateInfo | null> {
  const answer = await call<UpdateInfo | null | undefined>("shell:updater.check");
  return answer ?? null;
}

/** Downloads and installs the update, reporting the download's progress on the way. */
export async function downloadAndInstall(onProgress?: (e: DownloadEvent) => void): Promise<void> {
  const unlisten = onProgress
    ? await listen(UPDATE_PROGRESS_EVENT, (payload) => onProgress(payload as DownloadEvent))
    : undefined;
  try {
    await call("shell:updater.download_and_install");
  } finally {
    unlisten?.();
  }
}
