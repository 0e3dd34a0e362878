import type { ReactNode } from "react";
import { I18nProvider } from "../../shell/I18nContext";
import { AppStoreProvider, type AppStore } from "../../shell/store";
import { render } from "../../testing/render";

/** Draws `children` with `store` in a column 300 px wide and 700 px high, as the work panel holds them. */
export function renderInPanelColumn(store: AppStore, children: ReactNode): Promise<HTMLElement> {
  return render(
    <AppStoreProvider store={store}>
      <I18nProvider uiLang="KO" setUiLang={() => {}}>
        <div style={{ display: "flex", height: "700px" }}>
          <div style={{ width: 300 }}>{children}</div>
        </div>
      </I18nProvider>
    </AppStoreProvider>,
  );
}
