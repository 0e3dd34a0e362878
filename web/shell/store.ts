// The root state of the front end: one zustand store composed of one slice per subsystem.
// To add a subsystem's slice: import its creator and type, add the type to AppState, spread the
// creator into createAppStore below.
import { createContext, createElement, useContext, useState, type ReactNode } from "react";
import { createStore, useStore, type StateCreator, type StoreApi } from "zustand";
import { createShellSlice, type ShellSlice } from "./shellSlice";
import { createLiveSlice, type LiveSlice } from "../live/liveSlice";
import { createAuthSlice, type AuthSlice } from "../account/authSlice";
import { createDocumentSlice, type DocumentSlice } from "../document/documentSlice";

export interface AppState extends ShellSlice, LiveSlice, AuthSlice, DocumentSlice {}

/** A slice creator: sees the whole root state, contributes its own part. */
export type SliceCreator<Slice> = StateCreator<AppState, [], [], Slice>;

export type AppStore = StoreApi<AppState>;

export function createAppStore(): AppStore {
  return createStore<AppState>()((...a) => ({
    ...createShellSlice(...a),
    ...createLiveSlice(...a),
    ...createAuthSlice(...a),
    ...createDocumentSlice(...a),
  }));
}

const AppStoreContext = createContext<AppStore | null>(null);

/** Provides a root store to the tree; makes one of its own unless one is given. */
export function AppStoreProvider({ store, children }: { store?: AppStore; children?: ReactNode }) {
  const [own] = useState(() => store ?? createAppStore());
  return createElement(AppStoreContext.Provider, { value: own }, children);
}

export function useAppStoreApi(): AppStore {
  const store = useContext(AppStoreContext);
  if (store === null) throw new Error("useAppStore outside AppStoreProvider");
  return store;
}

/** Reads part of the root state and redraws when that part changes. */
export function useAppStore<T>(selector: (state: AppState) => T): T {
  return useStore(useAppStoreApi(), selector);
}
