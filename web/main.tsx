import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles.css";
import { App } from "./shell/App";
import { AppStoreProvider } from "./shell/store";

const root = document.getElementById("root");
if (root === null) throw new Error("#root missing from the page");

createRoot(root).render(
  <StrictMode>
    <AppStoreProvider>
      <App />
    </AppStoreProvider>
  </StrictMode>,
);
