// The addresses a link of the log may open: the schemes the shell's URL opener accepts. Anything
// else (javascript:, file:, data:, relative or broken addresses) is shown as text, never as a link.
const OPENABLE = new Set(["http:", "https:", "mailto:", "tel:"]);

/** The address as a link target when it may be opened, else null. */
export function openableUrl(url: unknown): string | null {
  if (typeof url !== "string" || url.trim() === "") return null;
  let parsed: URL;
  try {
    parsed = new URL(url.trim());
  } catch {
    return null;
  }
  return OPENABLE.has(parsed.protocol) ? parsed.href : null;
}

/** The host name of a web address without a leading "www.", or null when it has none. */
export function shownHost(url: unknown): string | null {
  const href = openableUrl(url);
  if (href === null) return null;
  const host = new URL(href).hostname;
  if (host === "") return null;
  return host.startsWith("www.") ? host.slice(4) : host;
}

/** A picture address a tile may load: a web image or an inline image, else null. */
export function imageSrc(url: unknown): string | null {
  if (typeof url !== "string") return null;
  if (/^data:image\/[a-z0-9.+-]+;base64,/i.test(url)) return url;
  const href = openableUrl(url);
  return href !== null && /^https?:/.test(href) ? href : null;
}
