// Hands bytes to the web view as a download; the shell saves it into the download folder.

/** How long the object address stays valid after the download started. */
export const OBJECT_URL_LIFETIME_MS = 1000;

/** Starts a download of `bytes` as a PDF named `fileName`. */
export function downloadPdfBytes(bytes: Uint8Array, fileName: string): void {
  const blob = new Blob([bytes as BlobPart], { type: "application/pdf" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS);
}
