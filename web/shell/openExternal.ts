import { openUrl } from "./bridge";

/** Opens an outside address through the shell; when the shell refuses, the page opens it itself. */
export async function openExternal(url: string): Promise<void> {
  try {
    await openUrl(url);
  } catch {
    window.open(url, "_blank", "noopener");
  }
}
