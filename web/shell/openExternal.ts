import { openUrl } from "./bridge";
import { errorText } from "./errorText";

/**
 * Opens an outside address through the shell's opener; the page cannot open one itself, since the
 * shell refuses every new window. A refusal is logged with its reason, which is answered so that
 * a caller with a place for it can show it; null when the address was opened.
 */
export async function openExternal(url: string): Promise<string | null> {
  try {
    await openUrl(url);
    return null;
  } catch (reason) {
    const text = errorText(reason);
    console.error("[Opener] open failed:", url, text);
    return text;
  }
}
