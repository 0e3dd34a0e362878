// Once the page has let go of a whole document, the page process is asked for a full collection:
// a moment later, when the views have drawn the empty document and dropped what they still held
// of the old one (an exit animation's last frame, a component's previous render), and once only
// however many files went in that moment.
import { releasePageMemory } from "./bridge";

/** Long enough for the views to settle after a clear, exit animations included. */
const RELEASE_DELAY_MS = 1000;

let pending: ReturnType<typeof setTimeout> | null = null;

/** Asks for the collection after `RELEASE_DELAY_MS`, or later if asked again meanwhile. */
export function releaseMemorySoon(): void {
  if (pending !== null) clearTimeout(pending);
  pending = setTimeout(() => {
    pending = null;
    releasePageMemory();
  }, RELEASE_DELAY_MS);
}
