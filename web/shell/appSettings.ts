// The program's settings as the page sees them: the native side owns them (one settings file
// compiled into the program) and hands the page its share at document start, so the same
// front-end build serves the program and its test build alike.
import { hostSettings } from "./bridge";

export interface AppSettings {
  /** The cloud service's base address (sign-in interface and functions). */
  cloudBase: string;
  /** The cloud service's anonymous API key. */
  anonKey: string;
  website: string;
  companySite: string;
  supportEmail: string;
  manualDownloadUrl: string;
  /** Export font addresses per target language ("KO", "JP", "EN"), in the order they are tried. */
  fontUrls: Readonly<Record<string, readonly string[]>>;
}

function text(source: Record<string, unknown>, key: string): string {
  const value = source[key];
  return typeof value === "string" ? value : "";
}

function fontUrls(value: unknown): Record<string, readonly string[]> {
  const out: Record<string, readonly string[]> = {};
  if (value === null || typeof value !== "object") return out;
  for (const [lang, urls] of Object.entries(value as Record<string, unknown>)) {
    if (Array.isArray(urls)) out[lang] = urls.filter((u): u is string => typeof u === "string");
  }
  return out;
}

/** Reads settings in the shape the program hands them over; missing values read as empty. */
export function parseAppSettings(raw: unknown): AppSettings {
  const source = raw !== null && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
  return Object.freeze({
    cloudBase: text(source, "cloud_base"),
    anonKey: text(source, "anon_key"),
    website: text(source, "website"),
    companySite: text(source, "company_site"),
    supportEmail: text(source, "support_email"),
    manualDownloadUrl: text(source, "manual_download_url"),
    fontUrls: Object.freeze(fontUrls(source["font_urls"])),
  });
}

let current: AppSettings | null = null;

/** The page's settings (read from the program once). */
export function appSettings(): AppSettings {
  current ??= parseAppSettings(hostSettings());
  return current;
}

/** Replaces the settings (tests); null reads them from the program again. */
export function setAppSettings(next: AppSettings | null): void {
  current = next;
}
