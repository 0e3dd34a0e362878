// Names of the written file.

/** The file name without a final ".pdf" (any case). */
export function pdfBaseName(name: string): string {
  return name.replace(/\.pdf$/i, "");
}

/** report.PDF translated to English: report_EN_translated.pdf. */
export function translatedPdfFileName(name: string, lang: string): string {
  return `${pdfBaseName(name)}_${lang}_translated.pdf`;
}
