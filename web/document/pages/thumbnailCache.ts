// The pictures a thumbnail view has made, page id to picture, with a listener per page: a new
// picture wakes only the thumbnail that shows it, not the whole view.

export class PictureCache {
  private readonly pictures = new Map<string, string>();
  private readonly listeners = new Map<string, Set<() => void>>();
  private readonly unseen = new Set<string>();
  private flushing = false;
  private seenAny = false;

  /**
   * With `schedule`, the listeners of new pictures hear of them together when it calls back (the
   * first picture at once), so a view that gets many pictures quickly is drawn fewer times.
   */
  constructor(private readonly schedule?: (flush: () => void) => void) {}

  get(pageId: string): string | undefined {
    return this.pictures.get(pageId);
  }

  has(pageId: string): boolean {
    return this.pictures.has(pageId);
  }

  get size(): number {
    return this.pictures.size;
  }

  set(pageId: string, picture: string): void {
    this.pictures.set(pageId, picture);
    if (!this.schedule || !this.seenAny) {
      this.seenAny = true;
      this.notify(pageId);
      return;
    }
    this.unseen.add(pageId);
    if (this.flushing) return;
    this.flushing = true;
    this.schedule(() => {
      this.flushing = false;
      const ids = [...this.unseen];
      this.unseen.clear();
      for (const id of ids) this.notify(id);
    });
  }

  /** Calls `listener` whenever the picture of `pageId` changes; answers the unsubscribe. */
  subscribe(pageId: string, listener: () => void): () => void {
    let set = this.listeners.get(pageId);
    if (!set) {
      set = new Set();
      this.listeners.set(pageId, set);
    }
    set.add(listener);
    return () => {
      set.delete(listener);
      if (set.size === 0 && this.listeners.get(pageId) === set) this.listeners.delete(pageId);
    };
  }

  /** Forgets the pictures of pages that are no longer in the document. */
  keepOnly(pageIds: ReadonlySet<string>): void {
    for (const pageId of [...this.pictures.keys()]) {
      if (pageIds.has(pageId)) continue;
      this.pictures.delete(pageId);
      this.notify(pageId);
    }
  }

  private notify(pageId: string) {
    const set = this.listeners.get(pageId);
    if (set) for (const listener of [...set]) listener();
  }
}
